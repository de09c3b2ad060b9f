#pragma once
// LevelManager: activates the level the player chose and puts the player at its spawn point,
// once, when the gameplay scene starts.
//
// The gameplay scene holds every level of every mode as an inactive root. Level N of a mode is
// element N - 1 of that mode's level and spawn arrays, and the length of a mode's level array
// is its number of levels (GameManager reads it for the unlock rule and the next button).
//
// Scene content: Levels / Levelsm2 / Levelsm3 hold the level roots, inactive as authored;
// playerSpawns* hold one spawn object per level (only its world position and rotation are
// used); Player is the object moved there when respawnPlayer is on. A stored level number
// outside a mode's arrays is logged and that mode's level (or spawn) is left alone.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;

class LevelManager : public Component {
 public:
  std::vector<Ref<GameObject>> Levels;
  std::vector<Ref<GameObject>> Levelsm2;
  std::vector<Ref<GameObject>> Levelsm3;
  Ref<GameObject> Player;
  bool respawnPlayer = false;
  std::vector<Ref<GameObject>> playerSpawns;
  std::vector<Ref<GameObject>> playerSpawnsm2;
  std::vector<Ref<GameObject>> playerSpawnsm3;
  // The level numbers used, written only for the modes that were selected.
  std::int32_t curLevel = 0;
  std::int32_t curLevelm2 = 0;
  std::int32_t curLevelm3 = 0;
  // Test overrides: play (and store) this level number instead of the stored one.
  bool testLevelm2 = false;
  std::int32_t testLevelNumm2 = 1;
  bool testLevelm3 = false;
  std::int32_t testLevelNumm3 = 1;
  bool testLevel = false;
  std::int32_t testLevelNum = 1;

  void start() override;

  // The level array of mode 1, 2 or 3; its size is the mode's number of levels.
  [[nodiscard]] const std::vector<Ref<GameObject>>& levels_of_mode(int mode) const;
  [[nodiscard]] std::int32_t level_count(int mode) const {
    return static_cast<std::int32_t>(levels_of_mode(mode).size());
  }

 private:
  void load_mode(int mode);
};

}  // namespace pitlane
