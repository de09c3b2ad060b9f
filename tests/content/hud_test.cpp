// The HUD's own readouts: the speedometer follows the car it finds, and the time-stop notice
// shows only while the number keys hold time at 0.

#include <gtest/gtest.h>

#include <string>

#include "content/speedometer.h"
#include "content/time_stop_notice.h"
#include "gameplay/ambient/key_press_paused.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/car_controller.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// The meter is never told about the car. The scene holds only a tagged car and a gauge with its
// readout and dial, so a correct reading means the meter found the car for itself.
TEST(Speedometer, ShowsTheCarsSpeedAndFillsItsDialToTheShareOfTopSpeed) {
  struct Case {
    const char* name;
    float metres_per_second;
    int shown_kmh;
  };
  // Shown speed is metres per second times 3.6: 12.5 gives 45, and 44.4 gives 159.84, which the
  // tolerance of 1 lets appear as 159 or 160. The last case is also the full dial.
  const Case cases[] = {{"at rest", 0, 0}, {"town pace", 12.5f, 45}, {"flat out", 44.4f, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Rigidbody* body = nullptr;
    Speedometer* meter = nullptr;
    world.scene("Hud", [&](Runtime& rt) {
      GameObject& car = rt.create_object("Car");
      car.set_tag("Car");
      car.add_component<BoxCollider>().size = {2, 1, 4};
      body = &car.add_component<Rigidbody>();
      // The scene has no ground, so gravity would add a falling speed to the one set below.
      body->use_gravity = false;
      body->mass = 1200;  // a car's: the air drag takes next to nothing off in a frame
      car.add_component<CarController>().player_input = false;
      GameObject& gauge = rt.create_object("Speedometer");
      meter = &gauge.add_component<Speedometer>();
      meter->readout = rt.create_object("Speed", &gauge.transform()).add_component<Text>();
      meter->dial = rt.create_object("Dial", &gauge.transform()).add_component<Image>();
    });
    world.load("Hud");
    world.run_frames(2);
    // Set only after the first frames have run, so that the single frame that follows must pick up
    // the new speed.
    body->set_velocity({0, 0, c.metres_per_second});
    world.run_frames(1);
    ASSERT_TRUE(meter->readout);
    const int shown = std::stoi(meter->readout->text);
    EXPECT_NEAR(shown, c.shown_kmh, 1);
    // At town pace the share is 45 / 160 = 0.28; the tolerance of 0.01 is worth 1.6 km/h.
    EXPECT_NEAR(meter->dial->fill_amount(), static_cast<float>(c.shown_kmh) / 160.0f, 0.01f);
  }
}

// The dial is left unset as well, so the meter has to run with neither a car nor a dial.
TEST(Speedometer, ReadsZeroWithoutACar) {
  World world;
  Speedometer* meter = nullptr;
  world.scene("Hud", [&](Runtime& rt) {
    GameObject& gauge = rt.create_object("Speedometer");
    meter = &gauge.add_component<Speedometer>();
    meter->readout = rt.create_object("Speed", &gauge.transform()).add_component<Text>();
  });
  world.load("Hud");
  world.run_frames(2);
  EXPECT_EQ(meter->readout->text, "0");
}

class TimeStop : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.scene("Hud", [this](Runtime& rt) {
      GameObject& keys = rt.create_object("Keys");
      keys.add_component<KeyPressPaused>();
      notice_object_ = &rt.create_object("TimeStopped");
      // The component sits on the keys object, not on the object it shows and hides, so hiding the
      // notice leaves the component's own object active.
      notice_ = &keys.add_component<TimeStopNotice>();
      notice_->notice = *notice_object_;
      notice_object_->set_active(false);
    });
    world_.load("Hud");
    world_.run_frames(2);
  }
  // Press and release each get a frame of their own, so the key is up again before the next tap
  // and the same key can count as a new press.
  void tap(KeyCode k) {
    world_->input().press(k);
    world_.frame();
    world_->input().release(k);
    world_.frame();
  }
  [[nodiscard]] bool shown() const { return notice_object_->active_self(); }

  World world_;
  GameObject* notice_object_ = nullptr;
  TimeStopNotice* notice_ = nullptr;
};

TEST_F(TimeStop, TheStopKeyShowsItAndAnyKeyThatRestartsTimeHidesIt) {
  const KeyCode restarts[] = {KeyCode::Alpha8, KeyCode::Alpha9, KeyCode::Alpha0};
  for (KeyCode k : restarts) {
    tap(KeyCode::Alpha7);
    EXPECT_EQ(world_->time_scale(), 0.0f);
    EXPECT_TRUE(shown());
    world_.run_seconds(1.0);
    EXPECT_TRUE(shown()) << "stays up while time stands still";
    tap(k);
    // Only a running clock is required, as the restart keys need not share one speed.
    EXPECT_GT(world_->time_scale(), 0.0f);
    EXPECT_FALSE(shown());
  }
}

TEST_F(TimeStop, TimeHeldAtZeroBySomethingElseShowsNoNotice) {
  // The pause screen and the briefing stop time and say so themselves.
  world_->set_time_scale(0);
  world_.run_seconds(0.5);
  EXPECT_FALSE(shown());
  // Resumed by something other than a key: the notice goes with the stop.
  tap(KeyCode::Alpha7);
  // Time was already at 0 when the key was tapped, so it is the key and not a change of scale that
  // brings the notice up.
  ASSERT_TRUE(shown());
  world_->set_time_scale(1);
  world_.frame();
  EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace pitlane
