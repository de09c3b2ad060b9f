/*
 * Checks that a button records labelled bindings, runs them in order on press and reports whether
 * it could be pressed at all. The fixture gives each test one button in its own world, and the
 * bindings write to a shared list of calls that shows what ran. The last tests change the button
 * from inside a binding, while press is still going through its list.
 */
#include "platform/ui/button.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::World;

class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() : button(world->create_object("btnLevel3").add_component<Button>()) {}
  World world;
  Button& button;
  std::vector<std::string> calls;
};

TEST_F(ButtonTest, BindingsAreRecordedWithTheirArgumentAndRunInOrder) {
  // The label is what bindings() reports, argument included; the callable is what a press runs.
  button.on_click("btnSelectLevelm2(3)", [&] { calls.push_back("level 3"); });
  button.on_click("PlaySound()", [&] { calls.push_back("sound"); });
  EXPECT_THAT(button.bindings(), ElementsAre("btnSelectLevelm2(3)", "PlaySound()"));
  EXPECT_TRUE(button.press());
  EXPECT_TRUE(button.press());
  EXPECT_THAT(calls, ElementsAre("level 3", "sound", "level 3", "sound"));
  button.clear_bindings();
  EXPECT_TRUE(button.bindings().empty());
  // The result says that the button could be pressed, not that anything ran, so an empty list
  // still gives true.
  EXPECT_TRUE(button.press());
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(ButtonTest, APressDoesNothingUnlessTheButtonCanBePressed) {
  button.on_click("btn_Play()", [&] { calls.push_back("play"); });
  struct Case {
    const char* what;
    bool interactable, enabled, active, pressed;
  };
  // Each failing row turns off one condition, so any single one is enough to block a press.
  const Case cases[] = {
      {"ready", true, true, true, true},
      {"not interactable", false, true, true, false},
      {"component disabled", true, false, true, false},
      {"object inactive", true, true, false, false},
  };
  for (const Case& c : cases) {
    calls.clear();
    button.interactable = c.interactable;
    button.set_enabled(c.enabled);
    button.game_object().set_active(c.active);
    EXPECT_EQ(button.press(), c.pressed) << c.what;
    EXPECT_EQ(calls.size(), c.pressed ? 1u : 0u) << c.what;
  }
}

TEST_F(ButtonTest, AnInactiveParentMakesTheButtonUnpressable) {
  GameObject& panel = world->create_object("pnPause");
  button.transform().set_parent(&panel.transform());
  button.on_click("btn_Resume()", [&] { calls.push_back("resume"); });
  // The button's own active flag is untouched; the parent's state alone blocks the press and then
  // allows it again.
  panel.set_active(false);
  EXPECT_FALSE(button.press());
  panel.set_active(true);
  EXPECT_TRUE(button.press());
  EXPECT_THAT(calls, ElementsAre("resume"));
}

TEST_F(ButtonTest, ABindingThatDestroysTheButtonAtOnceEndsThePressSafely) {
  button.on_click("Close()", [&] {
    calls.push_back("close");
    // button refers to a destroyed component after this, so the rest of the test reads only the
    // press result and calls.
    world->destroy_immediate(button.game_object());
  });
  button.on_click("After()", [&] { calls.push_back("after"); });
  EXPECT_TRUE(button.press());
  EXPECT_THAT(calls, ElementsAre("close")) << "bindings of a button that is gone do not run";
}

TEST_F(ButtonTest, ABindingThatRebindsTheButtonRunsTheListOfThePress) {
  button.on_click("Swap()", [&] {
    calls.push_back("swap");
    button.clear_bindings();
    button.on_click("New()", [&] { calls.push_back("new"); });
  });
  button.on_click("Old()", [&] { calls.push_back("old"); });
  // This press runs the list as it stood when it began, so "old" still follows "swap". The next
  // press finds only the new binding.
  button.press();
  button.press();
  EXPECT_THAT(calls, ElementsAre("swap", "old", "new"));
}

}  // namespace
}  // namespace pitlane
