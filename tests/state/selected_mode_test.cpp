/*
 * Checks the selected-mode flags that begin_visit() hands out and instance() returns afterwards.
 * Most cases build a World first, whose new runtime starts with no flags. A visit replaces the
 * current flags, scene loads leave them alone, and a restart drops them.
 */
#include "state/selected_mode.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

TEST(SelectedMode, NoModeUntilTheFirstVisit) {
  World world;
  EXPECT_EQ(SelectedMode::get().instance(), nullptr);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  EXPECT_EQ(SelectedMode::get().instance(), &flags);
  EXPECT_FALSE(flags.m1 || flags.m2 || flags.m3);
  EXPECT_EQ(flags.first(), 0);
}

TEST(SelectedMode, EachVisitStartsFreshAndEarlierVisitsStayReadable) {
  World world;
  ModeFlags& first = SelectedMode::get().begin_visit();
  first.m2 = true;
  ModeFlags& second = SelectedMode::get().begin_visit();
  // Only the current pointer moves on; the reference from the first visit stays usable.
  EXPECT_EQ(SelectedMode::get().instance(), &second);
  EXPECT_FALSE(second.m2);
  // Whoever still holds the old visit's flags (its screen is being torn down) reads them safely.
  EXPECT_TRUE(first.m2);
}

TEST(SelectedMode, FlagsAreReadInModeOrder) {
  struct Case {
    bool m1, m2, m3;
    int first;
  };
  // The lowest set mode wins: flags 2 and 3 together give 2, all three give 1, none gives 0.
  for (const Case& c : {Case{false, false, false, 0}, Case{false, true, false, 2}, Case{true, true, false, 1},
                        Case{false, true, true, 2}, Case{false, false, true, 3}, Case{true, true, true, 1}}) {
    ModeFlags f{c.m1, c.m2, c.m3};
    EXPECT_EQ(f.first(), c.first);
    EXPECT_EQ(f.mode(1), c.m1);
    EXPECT_EQ(f.mode(2), c.m2);
    EXPECT_EQ(f.mode(3), c.m3);
    // Modes count from 1, so 0 and 4 lie just outside the range and must read as unset.
    EXPECT_FALSE(f.mode(0));
    EXPECT_FALSE(f.mode(4));
  }
}

TEST(SelectedMode, TheFlagsAreNotSaved) {
  World world;
  SelectedMode::get().begin_visit().m2 = true;
  EXPECT_TRUE(SelectedMode::get().instance()->m2);
  world.restart();
  EXPECT_EQ(SelectedMode::get().instance(), nullptr) << "a new run has no selected mode";
}

TEST(SelectedMode, SceneLoadsDoNotTouchTheFlags) {
  World world;
  world.scene("GamePlay", [](Runtime& rt) { rt.create_object("Level"); });
  // Set before the first load, so the flag has to survive both loads and the frame between them.
  SelectedMode::get().begin_visit().m2 = true;
  world.load("GamePlay");
  world.frame();
  world.load("GamePlay");  // replay
  EXPECT_TRUE(SelectedMode::get().instance()->m2);
}

}  // namespace
}  // namespace pitlane
