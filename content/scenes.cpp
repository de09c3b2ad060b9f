/*
 * Registers a build function under each scene name and names the starting scene; the two scenes
 * that need the level table reach it through lambdas.
 */
#include "content/scenes.h"

#include <memory>
#include <utility>

#include "content/scene_builders.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"

namespace pitlane::content {

void register_scenes(Runtime& runtime, LevelTable levels) {
  // Both lambdas hold this pointer, so the table outlives this call for as long as either
  // registered builder exists.
  auto table = std::make_shared<const LevelTable>(std::move(levels));
  SceneManager& scenes = runtime.scenes();
  scenes.register_scene(scenes::kSplash, build_splash);
  scenes.register_scene(scenes::kMainMenu, build_main_menu);
  scenes.register_scene(scenes::kCarShop, build_car_shop);
  scenes.register_scene(scenes::kLevelSelection, [table](Runtime& rt) { build_level_selection(rt, *table); });
  scenes.register_scene(scenes::kLoadingScene, build_loading);
  scenes.register_scene(scenes::kGamePlay, [table](Runtime& rt) { build_gameplay(rt, *table); });
}

std::string_view first_scene() { return scenes::kSplash; }

}  // namespace pitlane::content
