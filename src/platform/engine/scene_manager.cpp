/*
 * Stores scene builders by name and looks them up; registering a name again replaces its builder.
 */
#include "platform/engine/scene_manager.h"

namespace pitlane {

void SceneManager::register_scene(std::string name, SceneBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::has_scene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

}  // namespace pitlane
