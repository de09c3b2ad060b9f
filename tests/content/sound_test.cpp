// The game's own sounds: the main menu's sound switch, kept across runs, and a car's engine
// note and tyres following how it drives.

#include <gtest/gtest.h>

#include <string>

#include "content/countdown_beeper.h"
#include "content/engine_sound.h"
#include "content/scenes.h"
#include "content/sound_toggle.h"
#include "flow/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_setting.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "platform/vehicle/car_controller.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// Calls Toggle() directly and checks the setting, the caption and the stored integer together,
// since all three must agree after a switch.
TEST(SoundToggle, TheMenuSwitchTurnsSoundOffAndOnAndTheChoiceIsKept) {
  World world;
  content::register_scenes(world.rt());
  world.load(scenes::kMainMenu);
  world.run_frames(2);
  GameObject* button = world->find("SoundToggle");
  ASSERT_NE(button, nullptr);
  auto* toggle = button->get_component<SoundToggle>();
  ASSERT_NE(toggle, nullptr);
  const Text* caption = toggle->caption.get();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(SoundSetting::on(world->store())) << "on until the player says otherwise";
  EXPECT_EQ(caption->text, "Sound: on");
  toggle->Toggle();
  EXPECT_FALSE(SoundSetting::on(world->store()));
  EXPECT_EQ(caption->text, "Sound: off");
  // The fallback of -1 tells a stored 0 from a key that was never written, so turning sound off
  // has to leave an explicit value behind.
  EXPECT_EQ(world->store().get_int(SoundSetting::kKey, -1), 0);

  // A new run of the game remembers.
  world.restart();
  // Scenes are registered again before the load, and the button is looked up anew instead of
  // through the pointers taken before the restart.
  content::register_scenes(world.rt());
  world.load(scenes::kMainMenu);
  world.run_frames(2);
  EXPECT_FALSE(SoundSetting::on(world->store()));
  EXPECT_EQ(world->find("SoundToggle")->get_component<SoundToggle>()->caption->text, "Sound: off");
  // Starting from the restored "off", a single call must give "on", so the switch has to work from
  // the kept choice and not from a default.
  world->find("SoundToggle")->get_component<SoundToggle>()->Toggle();
  EXPECT_TRUE(SoundSetting::on(world->store()));
}

// Builds a car with no ground and no player input, so the velocity a test sets is what the engine
// and tyre sounds have to respond to.
class EngineNote : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.scene("Car", [this](Runtime& rt) {
      GameObject& car = rt.create_object("Car");
      car.add_component<BoxCollider>().size = {2, 1, 4};
      body_ = &car.add_component<Rigidbody>();
      // Nothing in this scene would hold the car up, and falling would add a velocity the test did
      // not ask for.
      body_->use_gravity = false;
      auto& drive = car.add_component<CarController>();
      drive.player_input = false;
      auto& sound = car.add_component<EngineSound>();
      sound.car = drive;
      sound.engine = rt.create_object("Engine", &car.transform()).add_component<AudioSource>();
      sound.tyres = rt.create_object("Tyres", &car.transform()).add_component<AudioSource>();
      sound_ = &sound;
    });
    world_.load("Car");
    world_.run_frames(2);
  }
  // The engine's pitch and the tyres' volume after a frame at this velocity.
  std::pair<float, float> at(Vec3 velocity) {
    // The car is created unrotated, so z is along its length and x is sideways.
    body_->set_velocity(velocity);
    world_.frame();
    // A muted source counts as silent whatever volume it still holds.
    return {sound_->engine->pitch, sound_->tyres->mute ? 0.0f : sound_->tyres->volume};
  }

  World world_;
  // Set by the scene builder and owned by the scene's objects, so usable only once SetUp has
  // loaded it.
  Rigidbody* body_ = nullptr;
  EngineSound* sound_ = nullptr;
};

TEST_F(EngineNote, PitchRisesWithSpeedAndTheTyresSquealOnlyInASlide) {
  const auto [idle_pitch, idle_squeal] = at({0, 0, 0});
  EXPECT_NEAR(idle_pitch, EngineSound::kIdlePitch, 0.01f);
  EXPECT_EQ(idle_squeal, 0.0f);
  const auto [cruise_pitch, cruise_squeal] = at({0, 0, 20});
  EXPECT_GT(cruise_pitch, idle_pitch + 0.3f);
  EXPECT_EQ(cruise_squeal, 0.0f) << "straight ahead: no squeal";
  const auto [top_pitch, top_squeal] = at({0, 0, 44});
  EXPECT_GT(top_pitch, cruise_pitch);
  EXPECT_LE(top_pitch, EngineSound::kTopPitch + 0.2f);
  // The total speed is 17 m/s (8 and 15 at right angles), below the silent 20 m/s run, so the
  // squeal must come from the sideways part and not from speed.
  const auto [slide_pitch, slide_squeal] = at({8, 0, 15});
  EXPECT_GT(slide_squeal, 0.1f) << "sliding sideways at 8 m/s";
  (void)slide_pitch;
}

}  // namespace
}  // namespace pitlane

namespace pitlane {
namespace {

TEST(CountdownBeeper, TicksThroughTheLastFiveSecondsAndSoundsTheEnd) {
  World world;
  CountdownBeeper* beeper = nullptr;
  Text* label = nullptr;
  world.scene("Clock", [&](Runtime& rt) {
    GameObject& o = rt.create_object("Beeper");
    beeper = &o.add_component<CountdownBeeper>();
    label = &rt.create_object("txtTimer").add_component<Text>();
    beeper->timer = *label;
    beeper->tick = o.add_component<AudioSource>();
    beeper->end = rt.create_object("End", &o.transform()).add_component<AudioSource>();
  });
  world.load("Clock");
  world.run_frames(2);
  // Both counts are running totals, so a row that repeats the previous numbers means that text
  // made no sound.
  struct Step {
    const char* shown;
    int ticks;  // ticks so far
    int ends;
  };
  // The second "5" adds no tick because the shown number has not changed. Jumping from "4" to "1"
  // adds one tick, not three, and an empty label is not taken for zero. "0" plays the end sound
  // without a tick, and "-1" does not play it again.
  const Step steps[] = {{"30", 0, 0}, {"7", 0, 0}, {"6", 0, 0}, {"5", 1, 0}, {"5", 1, 0},
                        {"4", 2, 0},  {"1", 3, 0}, {"", 3, 0},  {"0", 3, 1}, {"-1", 3, 1}};
  for (const Step& s : steps) {
    label->text = s.shown;
    // One frame per text lets the beeper see every step before the counts are compared.
    world.frame();
    EXPECT_EQ(beeper->tick->play_count(), s.ticks) << "after " << s.shown;
    EXPECT_EQ(beeper->end->play_count(), s.ends) << "after " << s.shown;
  }
}

}  // namespace
}  // namespace pitlane
