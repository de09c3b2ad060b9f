#pragma once
// Small gameplay scenes for the tests, built with the same calls content/ uses: a game
// manager with its panels, a level manager with inactive level roots, and the mode choice the
// level-selection screen would have made.

#include <string>

#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"
#include "state/selected_mode.h"
#include "support/world.h"

namespace pitlane::testing {

// A level-selection visit that chose `modes` (1, 2, 3 or a mix such as 12 for modes 1 and 2).
inline ModeFlags& select_modes(int modes) {
  ModeFlags& flags = SelectedMode::get().begin_visit();
  for (; modes > 0; modes /= 10) {
    const int m = modes % 10;
    if (m == 1) flags.m1 = true;
    if (m == 2) flags.m2 = true;
    if (m == 3) flags.m3 = true;
  }
  return flags;
}

struct RunScene {
  Ref<GameManager> manager;
  Ref<LevelManager> levels;
  Ref<GameObject> pnLevelComplete, pnGamePlay, pnGameOver, pnPause, nextButton, pnPleaseWait;
};

inline Ref<GameObject> panel(Runtime& rt, const std::string& name, bool active, Transform* parent = nullptr) {
  GameObject& o = rt.create_object(name, parent);
  o.set_active(active);
  return Ref<GameObject>(o);
}

// Inside a build: a LevelManager with `count` inactive level roots per mode ("L<mode>-<n>").
inline LevelManager& add_level_manager(Runtime& rt, int count) {
  LevelManager& lm = rt.create_object("LevelManager").add_component<LevelManager>();
  for (int mode = 1; mode <= 3; ++mode) {
    auto& levels = mode == 1 ? lm.Levels : mode == 2 ? lm.Levelsm2 : lm.Levelsm3;
    for (int n = 1; n <= count; ++n) {
      levels.emplace_back(panel(rt, "L" + std::to_string(mode) + "-" + std::to_string(n), false));
    }
  }
  return lm;
}

// Inside a build: the game manager and its panels as a scene authors them.
inline RunScene add_run(Runtime& rt, int levels_per_mode = 10, bool with_level_manager = true) {
  RunScene s;
  s.pnGamePlay = panel(rt, "pnGamePlay", true);
  s.pnLevelComplete = panel(rt, "pnLevelComplete", false);
  s.nextButton = panel(rt, "nextButton", true, &s.pnLevelComplete->transform());
  s.pnGameOver = panel(rt, "pnGameOver", false);
  s.pnPause = panel(rt, "pnPause", false);
  s.pnPleaseWait = panel(rt, "pnPleaseWait", true);
  if (with_level_manager) s.levels = add_level_manager(rt, levels_per_mode);
  GameManager& gm = rt.create_object("GameManager").add_component<GameManager>();
  gm.pnLevelComplete = s.pnLevelComplete;
  gm.pnGamePlay = s.pnGamePlay;
  gm.pnGameOver = s.pnGameOver;
  gm.pnPause = s.pnPause;
  gm.nextButton = s.nextButton;
  gm.pnPleaseWait = s.pnPleaseWait;
  s.manager = gm;
  return s;
}

// Lines logged as warnings: a scene that breaks a requirement says so once.
inline std::size_t warnings(const Log& log) {
  std::size_t n = 0;
  for (const auto& e : log.entries()) n += e.level == LogLevel::Warning ? 1 : 0;
  return n;
}

// The scenes the run's buttons go to, as empty stand-ins.
inline void register_exits(World& world) {
  world.scene(scenes::kLoadingScene, [](Runtime& rt) { rt.create_object("LoadingStandIn"); });
  world.scene(scenes::kMainMenu, [](Runtime& rt) { rt.create_object("MainMenuStandIn"); });
}

}  // namespace pitlane::testing
