/*
 * Builds a scene with ten levels in each of three modes, starts it with certain stored level
 * numbers and selected modes, and checks which levels become active and where the player ends up.
 * A test first writes the preferences, selects modes and, if it needs a different scene, fills
 * customise. Then build() creates the objects and one frame runs before the results are read. The
 * stored preferences and the log are part of the result too, so tests that loop over cases restart
 * the world before each build.
 */
#include "gameplay/level_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gameplay/run_kit.h"
#include "state/keys.h"
#include "state/preferences.h"

namespace pitlane {
namespace {

using testing::select_modes;

class LevelManagerTest : public ::testing::Test {
 protected:
  // Ten levels per mode, each with a spawn point at a distinct pose, and a player at the origin.
  void build() {
    // Everything is created inside this callback, so the level manager has its player and spawn
    // arrays in place before the test runs its first frame.
    world->build([&] {
      lm = testing::add_level_manager(world.rt(), 10);
      GameObject& player = world->create_object("Player");
      lm->Player = player;
      lm->respawnPlayer = true;
      for (int mode = 1; mode <= 3; ++mode) {
        auto& spawns = mode == 1 ? lm->playerSpawns : mode == 2 ? lm->playerSpawnsm2 : lm->playerSpawnsm3;
        for (int n = 1; n <= 10; ++n) {
          GameObject& spawn = world->create_object("S" + std::to_string(mode) + "-" + std::to_string(n));
          spawn.transform().set_position(spawn_position(mode, n));
          spawn.transform().set_euler_angles({0, 10.0f * n, 0});
          spawns.emplace_back(spawn);
        }
      }
      // Runs last, when the player and all 30 spawn points are wired, so that a test can shorten
      // or clear what is already there. The check matters because calling an empty std::function
      // throws.
      if (customise) customise(*lm);
    });
  }
  // Encodes mode and level in the position, so that a wrong mode or a wrong level both show up:
  // mode 2, level 3 gives (200, 0, 30). The spawn's yaw is 10 degrees per level, at most 100, so
  // it does not wrap around.
  static Vec3 spawn_position(int mode, int n) { return {100.0f * mode, 0, 10.0f * n}; }

  // Lists names in mode order and then array order. Tests compare the whole vector, so an extra
  // active level fails them just as a missing one does.
  [[nodiscard]] std::vector<std::string> active_levels() {
    std::vector<std::string> out;
    for (int mode = 1; mode <= 3; ++mode) {
      for (const auto& level : lm->levels_of_mode(mode)) {
        if (level->active_self()) out.push_back(level->name());
      }
    }
    return out;
  }
  [[nodiscard]] Vec3 player_position() { return world->find("Player")->transform().position(); }

  testing::World world;
  Ref<LevelManager> lm;
  // Must be set before build(), which calls it. Lambdas that capture a test's locals by reference
  // rely on those locals living until build() returns.
  std::function<void(LevelManager&)> customise;
};

// test_num counts only when test_switch is on: {1, 2, true, 4, 4} stores level 2 but plays 4,
// while {2, 3, false, 1, 3} ignores the 1 and plays the stored 3.
struct ModeCase {
  int mode;
  std::int32_t stored;
  bool test_switch;
  std::int32_t test_num;
  std::int32_t played;  // level number expected to be played and stored
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ModeCase.
inline void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " stored " << c.stored << (c.test_switch ? " test " + std::to_string(c.test_num) : "");
}

class LevelManagerModes : public LevelManagerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LevelManagerModes, ActivatesTheChosenLevelAndPlacesThePlayer) {
  const ModeCase c = GetParam();
  Preferences::Instance().set_level_of_mode(c.mode, c.stored);
  select_modes(c.mode);
  customise = [&](LevelManager& m) {
    // References pick the fields of the mode under test, so the two assignments below serve all
    // three modes.
    bool& sw = c.mode == 1 ? m.testLevel : c.mode == 2 ? m.testLevelm2 : m.testLevelm3;
    std::int32_t& num = c.mode == 1 ? m.testLevelNum : c.mode == 2 ? m.testLevelNumm2 : m.testLevelNumm3;
    sw = c.test_switch;
    num = c.test_num;
  };
  build();
  world.frame();

  const std::string name = "L" + std::to_string(c.mode) + "-" + std::to_string(c.played);
  EXPECT_EQ(active_levels(), std::vector<std::string>{name});
  EXPECT_EQ(player_position(), spawn_position(c.mode, c.played));
  EXPECT_NEAR(world->find("Player")->transform().euler_angles().y, 10.0f * c.played, 1e-3f);
  EXPECT_TRUE(world.log().contains("level " + std::to_string(c.played)));
  // Just the selected mode records a current level; the other two must still hold 0.
  const std::int32_t cur[] = {lm->curLevel, lm->curLevelm2, lm->curLevelm3};
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(cur[m - 1], m == c.mode ? c.played : 0) << "mode " << m;
  // A test override is saved: the next process goes on from that level.
  world.crash_and_restart();
  const char* key = c.mode == 1 ? keys::kLevel : c.mode == 2 ? keys::kLevelm2 : keys::kLevelm3;
  EXPECT_EQ(world.store().get_int(key, 1), c.played);
}

INSTANTIATE_TEST_SUITE_P(All, LevelManagerModes,
                         ::testing::Values(ModeCase{1, 1, false, 1, 1}, ModeCase{2, 3, false, 1, 3},
                                           ModeCase{3, 10, false, 1, 10}, ModeCase{1, 2, true, 4, 4},
                                           ModeCase{2, 7, true, 1, 1}, ModeCase{3, 1, true, 9, 9}),
                         [](const auto& p) {
                           // GoogleTest accepts only unique names of letters, digits and
                           // underscores, so the parts are joined without separators, as in
                           // Mode1Stored2Test4.
                           return "Mode" + std::to_string(p.param.mode) + "Stored" + std::to_string(p.param.stored) +
                                  (p.param.test_switch ? "Test" + std::to_string(p.param.test_num) : std::string());
                         });

// Mode 1 has its switch on with level 4, but mode 2 is selected. Mode 2 plays its level 1, and the
// stored mode 1 level stays 2 instead of being overwritten by 4.
TEST_F(LevelManagerTest, TestSwitchOfAnUnselectedModeHasNoEffect) {
  Preferences::Instance().Level(2);
  select_modes(2);
  customise = [](LevelManager& m) {
    m.testLevel = true;
    m.testLevelNum = 4;
  };
  build();
  world.frame();
  EXPECT_EQ(active_levels(), std::vector<std::string>{"L2-1"});
  EXPECT_EQ(Preferences::Instance().Level(), 2);
  EXPECT_EQ(lm->curLevel, 0);
}

TEST_F(LevelManagerTest, PlayerStaysWhereTheSceneAuthoredItWithoutRespawn) {
  struct Case {
    const char* what;
    std::function<void(LevelManager&)> change;
  };
  const Case cases[] = {
      {"respawn off", [](LevelManager& m) { m.respawnPlayer = false; }},
      {"no player", [](LevelManager& m) { m.Player = nullptr; }},
      {"player destroyed", [](LevelManager& m) { m.runtime().destroy_immediate(*m.Player); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.restart();
    Preferences::Instance().Levelm2(3);
    select_modes(2);
    GameObject& bystander = world->create_object("Bystander");
    bystander.transform().set_position({1, 2, 3});
    // The player is moved to (1, 2, 3) before the change is applied. The spawn for mode 2, level 3
    // is at (200, 0, 30), so an unwanted respawn would be visible.
    customise = [&](LevelManager& m) {
      if (!m.Player) return;
      m.Player->transform().set_position({1, 2, 3});
      c.change(m);
    };
    build();
    world.frame();
    EXPECT_EQ(active_levels(), std::vector<std::string>{"L2-3"});
    // The destroyed player cannot be found, so its position is not checked. In the "no player"
    // case the object still exists and only the manager's reference is cleared, so the check does
    // run.
    if (GameObject* player = world->find("Player")) {
      EXPECT_EQ(player->transform().position(), (Vec3{1, 2, 3}));
    }
  }
}

TEST_F(LevelManagerTest, NoModeSelectedActivatesAndLogsNothing) {
  for (bool visited : {false, true}) {
    SCOPED_TRACE(visited ? "visit without a choice" : "no visit");
    world.restart();
    if (visited) select_modes(0);
    build();
    world.frame();
    EXPECT_TRUE(active_levels().empty());
    for (const auto& e : world.log().entries()) EXPECT_FALSE(e.text.starts_with("level ")) << e.text;
    EXPECT_EQ(player_position(), (Vec3{0, 0, 0}));
  }
}

TEST_F(LevelManagerTest, TwoModesActivateTwoLevelsAndTheLaterModePlacesThePlayer) {
  Preferences::Instance().Level(2);
  Preferences::Instance().Levelm3(5);
  // The decimal digits name the modes, so 13 selects modes 1 and 3.
  select_modes(13);
  build();
  world.frame();
  EXPECT_EQ(active_levels(), (std::vector<std::string>{"L1-2", "L3-5"}));
  EXPECT_EQ(player_position(), spawn_position(3, 5));
  const auto first = world.log().find("level 2");
  ASSERT_NE(first, Log::npos);
  // Searching on from the first match proves the order: level 5 of mode 3 is logged after level 2
  // of mode 1.
  EXPECT_NE(world.log().find("level 5", first), Log::npos);
}

TEST_F(LevelManagerTest, StoredLevelOutsideTheArraysIsLoggedAndLeavesTheSceneAlone) {
  // Valid numbers are 1 to 10, so 0 and 11 are the nearest misses on either side. INT_MIN covers
  // the case where turning a level number into an index by subtracting 1 would overflow.
  for (std::int32_t stored : {0, 11, -3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(stored);
    world.restart();
    Preferences::Instance().Levelm2(stored);
    select_modes(2);
    build();
    world.frame();
    EXPECT_TRUE(active_levels().empty());
    EXPECT_EQ(player_position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(lm->curLevelm2, stored);
    EXPECT_EQ(testing::warnings(world.log()), 1u);
    EXPECT_EQ(world.log().count("level " + std::to_string(stored)), 1u);
  }
}

TEST_F(LevelManagerTest, SpawnArrayShorterThanTheLevelsStillActivatesTheLevel) {
  Preferences::Instance().Level(4);
  select_modes(1);
  // Keeps the spawns of levels 1 to 3. Level 4 would need index 3, which is past the end, so the
  // level is activated but the player stays at the origin.
  customise = [](LevelManager& m) { m.playerSpawns.resize(3); };
  build();
  world.frame();
  EXPECT_EQ(active_levels(), std::vector<std::string>{"L1-4"});
  EXPECT_EQ(player_position(), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace pitlane
