/*
 * Presses the main menu's sound button in a test world and checks that the stored setting and the
 * caption agree, also across a restart. The fixture opens the menu, which has to be done again
 * after a restart before the button is looked up.
 */
#include "content/sound_toggle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/scenes.h"
#include "flow/scene_names.h"
#include "platform/audio/sound_settings.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

class MainMenuSound : public ::testing::Test {
 protected:
  void open_menu() {
    content::register_scenes(world.rt());
    world->app().set_url_opener([](const std::string&) {});
    world.load(scenes::kMainMenu);
    world.run_frames(2);
  }
  Button& button() {
    GameObject* o = world->find("SoundButton");
    EXPECT_NE(o, nullptr);
    return *o->get_component<Button>();
  }
  // Finds the button anew on each call, so no reference is kept across a restart.
  std::string caption() { return button().game_object().get_component_in_children<Text>()->text; }

  World world;
};

TEST_F(MainMenuSound, TheSwitchTurnsSoundOffAndItStaysOffAfterARestart) {
  open_menu();
  EXPECT_EQ(caption(), "Sound: on") << "on for a new player";
  ASSERT_TRUE(button().press());
  EXPECT_FALSE(SoundSettings::sound_on(world.store()));
  EXPECT_EQ(caption(), "Sound: off");
  EXPECT_TRUE(world.log().contains("Sound off"));
  EXPECT_FALSE(world.store().has_pending()) << "committed at the tap, not at some later save";

  world.crash_and_restart();  // even a kill right after the tap keeps it
  open_menu();
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(world.store().get_int(SoundSettings::kKey, -1), 0);
  EXPECT_EQ(caption(), "Sound: off");
  ASSERT_TRUE(button().press());
  EXPECT_TRUE(SoundSettings::sound_on(world.store()));
  EXPECT_EQ(caption(), "Sound: on");
}

TEST_F(MainMenuSound, TheLabelFollowsTheStoredSettingAndTheClickSoundsToo) {
  // Stored before the menu opens, so the caption has to come from the store and not from a press.
  SoundSettings::set_sound_on(world.store(), false);
  open_menu();
  EXPECT_EQ(caption(), "Sound: off");
  const auto bindings = button().bindings();
  // Checks only that both calls are bound, not their order.
  EXPECT_NE(std::find(bindings.begin(), bindings.end(), "PlaySound()"), bindings.end());
  EXPECT_NE(std::find(bindings.begin(), bindings.end(), "Toggle()"), bindings.end());
}

}  // namespace
}  // namespace pitlane::testing
