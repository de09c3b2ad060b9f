/*
 * Checks a component that types a message into a text label one character at a time, with a pause
 * between characters. Each test starts a typing on one or both labels, advances the world's clock
 * and compares the text so far. The typings run as scheduler routines, so several can be live at
 * once and each must end by itself.
 */
#include "gameplay/auto_type.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace pitlane {
namespace {

class AutoTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    typer = world->create_object("Typer").add_component<AutoType>();
    a = world->create_object("LabelA").add_component<Text>();
    b = world->create_object("LabelB").add_component<Text>();
    a->text = "old";
  }
  testing::World world;
  Ref<AutoType> typer;
  Ref<Text> a, b;
};

TEST_F(AutoTypeTest, TypesOneCharacterThenAFrameAndThePause) {
  typer->typeText(*a, "Go!");
  EXPECT_EQ(typer->message, "Go!");
  EXPECT_EQ(a->text, "G");  // the first character comes at once
  world.run_seconds(0.18);
  EXPECT_EQ(a->text, "G");
  // That makes 0.24 s since the call, so the second character has to arrive between the checks at
  // 0.18 s and here.
  world.run_seconds(0.06);
  EXPECT_EQ(a->text, "Go");
  world.run_seconds(0.25);
  EXPECT_EQ(a->text, "Go!");
  world.run_seconds(1.0);
  EXPECT_EQ(a->text, "Go!");
}

TEST_F(AutoTypeTest, PauseFollowsTheTimeScale) {
  typer->letterPause = 0.1f;
  typer->typeText(*a, "ab");
  // The first character is already on the label when time stops, so "a" stays while the pause
  // before "b" does not advance.
  world->set_time_scale(0.0f);
  world.run_seconds(2.0);
  EXPECT_EQ(a->text, "a");
  world->set_time_scale(1.0f);
  world.run_seconds(0.15);
  EXPECT_EQ(a->text, "ab");
}

TEST_F(AutoTypeTest, EmptyMessageEmptiesTheLabel) {
  typer->typeText(*a, "");
  world.run_seconds(1.0);
  EXPECT_EQ(a->text, "");
}

TEST_F(AutoTypeTest, ASecondCallDoesNotStopTheFirst) {
  typer->letterPause = 0.1f;
  typer->typeText(*a, "abc");
  typer->typeText(*b, "xyz");
  EXPECT_EQ(typer->message, "xyz");
  world.run_seconds(1.0);
  EXPECT_EQ(a->text, "abc");
  EXPECT_EQ(b->text, "xyz");
  // On one label both typings go on: the second call empties it, then both append.
  typer->typeText(*a, "12");
  typer->typeText(*a, "34");
  EXPECT_EQ(a->text, "3");
  // The second call clears the "1" and types "3"; then the older routine wakes first and appends
  // its "2", and the newer one appends "4", giving "324".
  world.run_seconds(1.0);
  EXPECT_EQ(a->text, "324");
}

TEST_F(AutoTypeTest, MultiByteCharactersAreTypedWhole) {
  // In UTF-8 these characters take two and three bytes, so typing byte by byte would show a broken
  // character here.
  typer->typeText(*a, "é✓");
  EXPECT_EQ(a->text, "é");
  world.run_seconds(0.25);
  EXPECT_EQ(a->text, "é✓");
}

TEST_F(AutoTypeTest, ALabelDestroyedMidwayEndsTheTyping) {
  typer->typeText(*a, "long message");
  world->destroy_immediate(a->game_object());
  world.run_seconds(3.0);
  // The count covers the whole scheduler, so the typing must have ended and not merely stopped
  // writing to the lost label.
  EXPECT_EQ(world->scheduler().live_routines(), 0u);
}

}  // namespace
}  // namespace pitlane
