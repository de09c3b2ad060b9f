/*
 * Checks that the controller style is a plain field that outlives the process: it is set in
 * memory, written to the world's store when a frame ends and read back after a restart. Each test
 * builds its own World first; instance() without an argument then gives the same object as the
 * lookup through that world's runtime. The last two tests cover numbers outside 0 to 3, which the
 * field keeps as they are.
 */
#include "platform/vehicle/vehicle_controller_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/world.h"

namespace pitlane::testing {
namespace {

TEST(VehicleControllerSettings, StartsWithTheTouchScreenAndIsOnePerRuntime) {
  World world;
  VehicleControllerSettings& s = VehicleControllerSettings::instance();
  EXPECT_EQ(&s, &world->service<VehicleControllerSettings>());
  EXPECT_EQ(&s, &VehicleControllerSettings::instance(world.rt()));
  EXPECT_EQ(s.mobile_controller_style, VehicleControllerSettings::kTouchScreen);
}

TEST(VehicleControllerSettings, StyleSurvivesSceneLoadsAndARestartUnderItsOwnKey) {
  World world;
  world.scene("A", [](Runtime&) {});
  world.scene("B", [](Runtime&) {});
  world.load("A");
  VehicleControllerSettings::instance().mobile_controller_style = VehicleControllerSettings::kSteeringWheel;
  EXPECT_FALSE(world.store().has_key(VehicleControllerSettings::kStoreKey)) << "written at the end of the frame";
  world.frame();
  EXPECT_EQ(world.store().get_int(VehicleControllerSettings::kStoreKey, -1), 2);
  world.load("B");
  EXPECT_EQ(VehicleControllerSettings::instance().mobile_controller_style, 2);
  world.restart();
  EXPECT_EQ(VehicleControllerSettings::instance().mobile_controller_style, 2) << "a new process reads it back";
  VehicleControllerSettings::instance().mobile_controller_style = VehicleControllerSettings::kJoystick;
  world.crash_and_restart();
  EXPECT_EQ(VehicleControllerSettings::instance().mobile_controller_style, 2) << "never written: the frame never ended";
}

TEST(VehicleControllerSettings, AStyleOutOfRangeShowsTheTouchScreen) {
  World world;
  // The 9 goes straight into the store, past the field, so the restart has to load it. The field
  // then holds the raw 9, and shown_style() is what falls back to 0, the touch screen.
  world.store().set_int(VehicleControllerSettings::kStoreKey, 9);
  world.restart();
  auto& s = VehicleControllerSettings::instance();
  EXPECT_EQ(s.mobile_controller_style, 9);
  EXPECT_EQ(s.shown_style(), VehicleControllerSettings::kTouchScreen);
}

TEST(VehicleControllerSettings, StyleNamesFollowTheNumbering) {
  World world;
  auto& s = VehicleControllerSettings::instance();
  const struct {
    int style;
    const char* name;
  } cases[] = {{0, "TouchScreen"}, {1, "Gyro"}, {2, "SteeringWheel"}, {3, "Joystick"}, {4, "Unknown"}, {-1, "Unknown"}};
  for (const auto& c : cases) {
    s.mobile_controller_style = c.style;
    EXPECT_EQ(std::string(s.style_name()), c.name) << c.style;
  }
}

}  // namespace
}  // namespace pitlane::testing
