#pragma once
// One way into a level for the content tests: the gameplay scene entered as the game enters it.

#include <string>

#include "content/scenes.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/world.h"

namespace pitlane {

// Enters the gameplay scene the way the level-selection screen and loading bar do: the chosen
// car's key, the mode flag and the stored level set, "GamePlay" loaded, two frames run, then the
// opening interstitial closed and the briefing's time stop lifted as a player would.
inline void play_level(testing::World& world, int mode, int level, int car) {
  content::register_scenes(world.rt());
  world->store().set_int("CarNumber" + std::to_string(car), 1);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = mode == 1;
  flags.m2 = mode == 2;
  flags.m3 = mode == 3;
  Preferences& prefs = Preferences::Instance();
  if (mode == 1) prefs.Level(level);
  if (mode == 2) prefs.Levelm2(level);
  if (mode == 3) prefs.Levelm3(level);
  world.load(scenes::kGamePlay);
  world.run_frames(2);
  if (AdsManager::instance().interstitial_showing()) AdsManager::instance().close_interstitial();
  world->set_time_scale(1);
}

}  // namespace pitlane
