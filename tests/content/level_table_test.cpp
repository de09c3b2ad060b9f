/*
 * Checks the level table from both ends: the built-in table is held to what the game's levels
 * need, and small tables written inline pin down the text format. Parsing returns the levels and
 * an error string together, so each test looks at the error first or expects one. An empty error
 * means the levels can be used, while a rejected table carries a message and no levels. Messages
 * open with the source name, then a line number where one line is to blame.
 */
#include "content/level_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pitlane::content {
namespace {

TEST(LevelTable, BuiltInTableHasTenLevelsPerModeAndEveryMissionKind) {
  const LevelTable& table = builtin_level_table();
  ASSERT_TRUE(table.error.empty()) << table.error;
  // One flag for each mission kind, gathered over all three modes, since a single mode need not
  // play every kind.
  bool kinds[6] = {};
  for (int mode = 1; mode <= 3; ++mode) {
    const auto levels = table.of_mode(mode);
    ASSERT_EQ(levels.size(), 10u) << "mode " << mode;
    for (const LevelEntry* l : levels) {
      EXPECT_FALSE(l->briefing.empty()) << "mode " << mode << " level " << l->number;
      EXPECT_FALSE(l->checkpoints.empty()) << "a checkpoint chain leads to every goal";
      // "Mission" is seven characters long, so index 7 is the digit: Mission5 sets kinds[4]. This
      // relies on names staying within Mission1 to Mission6, or the index leaves the array.
      kinds[l->mission[7] - '1'] = true;
      if (l->mission == "Mission5") {
        EXPECT_TRUE(l->bomb.has_value()) << "bomb levels need a bomb spot";
      }
      if (l->mission == "Mission3" || l->mission == "Mission6") {
        EXPECT_FALSE(l->soldiers.empty());
      }
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(kinds[k]) << "Mission" << (k + 1) << " is never played";
  // Level 1 of mode 1 carries the tutorial, which ends in MissionDone: it must be a Mission1 level.
  EXPECT_EQ(table.of_mode(1).front()->mission, "Mission1");
}

TEST(LevelTable, ParsesOneLevel) {
  // The table holds mode 2 alone and is still accepted, so a mode may be absent altogether. The
  // two checkpoints differ in both numbers, which shows that they are kept in the order written.
  const LevelTable t = parse_level_table(
      "# a comment\n"
      "level 2 1\n"
      "mission Mission5\n"
      "spawn 1 2 90\n"
      "checkpoint 0 10\n"
      "checkpoint 5 20\n"
      "goal 5 30\n"
      "obstacle 1 5\n"
      "rock 2 6\n"
      "soldier 3 7\n"
      "bomb 4 8\n"
      "briefing  Plant it,   then run.\n"
      "end\n");
  ASSERT_TRUE(t.error.empty()) << t.error;
  ASSERT_EQ(t.levels.size(), 1u);
  const LevelEntry& l = t.levels[0];
  EXPECT_EQ(l.mode, 2);
  EXPECT_EQ(l.mission, "Mission5");
  EXPECT_FLOAT_EQ(l.spawn_heading, 90);
  ASSERT_EQ(l.checkpoints.size(), 2u);
  EXPECT_FLOAT_EQ(l.checkpoints[1].x, 5);
  EXPECT_FLOAT_EQ(l.goal.z, 30);
  ASSERT_TRUE(l.bomb.has_value());
  EXPECT_FLOAT_EQ(l.bomb->z, 8);
  // The blanks between the keyword and the text are dropped, but those inside the text stay as
  // written.
  EXPECT_EQ(l.briefing, "Plant it,   then run.");
}

TEST(LevelTable, TheWorldLineIsOptionalAndItsSeedToo) {
  struct Case {
    const char* name;
    const char* world_line;
    const char* theme;
    float length;
    unsigned seed;
  };
  const Case cases[] = {
      {"no world line: the mode's theme, the points as they lie", "", "", 0, 0},
      {"theme and length", "world snowpass 1200\n", "snowpass", 1200, 0},
      {"theme, length and seed", "world canyon 650.5 77\n", "canyon", 650.5f, 77},
  };
  for (const Case& c : cases) {
    // An empty world_line leaves the entry out altogether. What remains is also the shortest level
    // used here: no spawn, checkpoint or briefing is needed for it to parse.
    const LevelTable t =
        parse_level_table(std::string("level 1 1\nmission Mission1\n") + c.world_line + "goal 0 10\nend\n");
    ASSERT_TRUE(t.error.empty()) << c.name << ": " << t.error;
    ASSERT_EQ(t.levels.size(), 1u) << c.name;
    EXPECT_EQ(t.levels[0].theme, c.theme) << c.name;
    EXPECT_FLOAT_EQ(t.levels[0].length, c.length) << c.name;
    EXPECT_EQ(t.levels[0].seed, c.seed) << c.name;
  }
}

TEST(LevelTable, RejectsMalformedTablesWithTheLine) {
  struct Case {
    const char* text;
    const char* error_start;
  };
  const Case cases[] = {
      {"level 1 1\nmission Mission7\ngoal 0 1\nend\n", "levels:2:"},
      {"level 1 1\nspawn 0 0\ngoal 0 1\nend\n", "levels:2:"},
      {"level 1 1\ncheckpoint 0 1\nend\n", "levels:3: level without a goal"},
      {"checkpoint 0 1\n", "levels:1:"},
      {"level 1 1\ngoal 0 1\n", "levels:2: last level has no end"},
      {"level 4 1\ngoal 0 1\nend\n", "levels:1:"},
      {"level 1 1\ngoal 0 1\nend\nlevel 1 1\ngoal 0 1\nend\n", "levels:4: level listed twice"},
      {"level 1 2\ngoal 0 1\nend\n", "levels: mode 1 has no level 1"},
      {"level 1 1\ngoal 0 nan\nend\n", "levels:2:"},
      {"level 1 1\nwobble 1\ngoal 0 1\nend\n", "levels:2: unknown entry"},
      {"level 1 1\nworld moon 800\ngoal 0 1\nend\n", "levels:2: world needs"},
      {"level 1 1\nworld canyon -5\ngoal 0 1\nend\n", "levels:2: world needs"},
      {"level 1 1\nworld canyon\ngoal 0 1\nend\n", "levels:2: world needs"},
      {"level 1 1\nworld canyon 800 seven\ngoal 0 1\nend\n", "levels:2: world seed"},
  };
  for (const Case& c : cases) {
    const LevelTable t = parse_level_table(c.text);
    // Nothing is kept from a bad table, not even a level that was complete before the error, as in
    // the case listed twice.
    EXPECT_TRUE(t.levels.empty()) << c.text;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
    // rest of the message is free to change.
    EXPECT_EQ(t.error.rfind(c.error_start, 0), 0u) << c.text << " gave: " << t.error;
  }
}

TEST(LevelTable, ErrorsNameTheFileTheTableCameFrom) {
  EXPECT_EQ(parse_level_table("level 1 1\nwobble 1\n", "my/levels.txt").error,
            "my/levels.txt:2: unknown entry 'wobble'");
  EXPECT_EQ(parse_level_table("level 1 2\ngoal 0 1\nend\n", "my/levels.txt").error,
            "my/levels.txt: mode 1 has no level 1");
}

// Each level starts somewhere of its own, so a level that put the car at another level's spawn
// would be seen (the scene tests compare the car with its own level's spawn).
TEST(LevelTable, EveryBuiltInLevelHasASpawnOfItsOwn) {
  const LevelTable& table = builtin_level_table();
  for (std::size_t i = 0; i < table.levels.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a level with itself.
    for (std::size_t j = i + 1; j < table.levels.size(); ++j) {
      const GroundPoint a = table.levels[i].spawn;
      const GroundPoint b = table.levels[j].spawn;
      // Only the distance on the ground counts: two levels at one spot with different headings
      // would still fail.
      EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), 0.2f)
          << "mode " << table.levels[i].mode << " level " << table.levels[i].number << " and mode "
          << table.levels[j].mode << " level " << table.levels[j].number;
    }
  }
}

}  // namespace
}  // namespace pitlane::content
