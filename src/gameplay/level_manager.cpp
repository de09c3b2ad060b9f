#include "gameplay/level_manager.h"

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace pitlane {

namespace {

// Element `level - 1` of `objects`, or nullptr (with a log line) when the number lies outside
// the array or the element is missing from the scene. A level number outside the level array
// leaves the player where the scene put it: there is no level to spawn into.
GameObject* element(Log& log, const std::vector<Ref<GameObject>>& objects, std::int32_t level, int mode,
                    const char* what) {
  // 64-bit: a stored INT_MIN must not wrap when 1 is taken off.
  const long long index = static_cast<long long>(level) - 1;
  if (index < 0 || index >= static_cast<long long>(objects.size())) {
    log.warning("LevelManager: level " + std::to_string(level) + " of mode " + std::to_string(mode) + " has no " +
                what + " (the mode has " + std::to_string(objects.size()) + ")");
    return nullptr;
  }
  GameObject* object = objects[static_cast<std::size_t>(index)].get();
  if (object == nullptr) {
    log.warning("LevelManager: the " + std::string(what) + " of level " + std::to_string(level) + " of mode " +
                std::to_string(mode) + " is missing from the scene");
  }
  return object;
}

}  // namespace

const std::vector<Ref<GameObject>>& LevelManager::levels_of_mode(int mode) const {
  return mode == 2 ? Levelsm2 : mode == 3 ? Levelsm3 : Levels;
}

void LevelManager::start() {
  const ModeFlags* flags = runtime().module<SelectedMode>().instance();
  if (flags == nullptr) return;  // no level was ever chosen: nothing to activate
  for (int mode = 1; mode <= 3; ++mode) {
    if (flags->mode(mode)) load_mode(mode);
  }
}

void LevelManager::load_mode(int mode) {
  Preferences& prefs = runtime().module<Preferences>();
  const bool test = mode == 2 ? testLevelm2 : mode == 3 ? testLevelm3 : testLevel;
  const std::int32_t test_num = mode == 2 ? testLevelNumm2 : mode == 3 ? testLevelNumm3 : testLevelNum;
  std::int32_t level = 0;
  if (test) {
    level = test_num;
    prefs.set_level_of_mode(mode, level);
  } else {
    level = prefs.level_of_mode(mode);
  }
  (mode == 2 ? curLevelm2 : mode == 3 ? curLevelm3 : curLevel) = level;

  Log& log = runtime().log();
  const auto& levels = levels_of_mode(mode);
  if (GameObject* root = element(log, levels, level, mode, "level object")) {
    if (GameObject* player = Player.get(); player != nullptr && respawnPlayer) {
      const auto& spawns = mode == 2 ? playerSpawnsm2 : mode == 3 ? playerSpawnsm3 : playerSpawns;
      if (GameObject* spawn = element(log, spawns, level, mode, "spawn point")) {
        player->transform().set_position(spawn->transform().position());
        player->transform().set_rotation(spawn->transform().rotation());
      }
    }
    root->set_active(true);
  }
  log.info("level " + std::to_string(prefs.level_of_mode(mode)));
}

}  // namespace pitlane
