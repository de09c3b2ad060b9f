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

TEST(VehicleControllerSettings, StyleSurvivesSceneLoadsButNotARestart) {
  World world;
  world.scene("A", [](Runtime&) {});
  world.scene("B", [](Runtime&) {});
  world.load("A");
  VehicleControllerSettings::instance().mobile_controller_style = VehicleControllerSettings::kSteeringWheel;
  world.load("B");
  EXPECT_EQ(VehicleControllerSettings::instance().mobile_controller_style, 2);
  world.restart();
  EXPECT_EQ(VehicleControllerSettings::instance().mobile_controller_style, 0);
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
