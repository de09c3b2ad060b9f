/*
 * Exercises the settings screen's steering actions by calling the component's methods directly on
 * a scene built in code. The fixture hands the component a hidden panel and the current runtime's
 * vehicle settings before each test. The tests then read back the panel's active flag and the
 * controller style, which outlives a scene load but not a restart.
 */
#include "menus/settingnew.h"

#include <gtest/gtest.h>

#include "platform/vehicle/vehicle_controller_settings.h"
#include "support/world.h"

namespace pitlane {
namespace {

class SettingNewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scene("MainMenu", [](Runtime& rt) {
      GameObject& panel = rt.create_object("SteeringPanel");
      panel.set_active(false);
      auto& s = rt.create_object("Settings").add_component<settingnew>();
      s.panel = panel;
      s.controllerSettings = &VehicleControllerSettings::instance(rt);
    });
    world.scene("Other", [](Runtime& rt) { rt.create_object("Other"); });
    world.load("MainMenu");
    world.frame();
  }
  settingnew& settings() { return *world->find("Settings")->get_component<settingnew>(); }
  // The panel is inactive for part of each test, so the lookup has to reach inactive objects too.
  bool panel_open() { return world->find_any("SteeringPanel")->active_self(); }

  testing::World world;
};

TEST_F(SettingNewTest, PanelOpensAndCloses) {
  EXPECT_FALSE(panel_open());
  settings().steering();
  EXPECT_TRUE(panel_open());
  settings().steering();
  EXPECT_TRUE(panel_open());
  settings().closepanel();
  EXPECT_FALSE(panel_open());
}

TEST_F(SettingNewTest, SteeringWheelIsStyleTwoForTheRestOfTheProcessOnly) {
  VehicleControllerSettings& vehicle = VehicleControllerSettings::instance(world.rt());
  vehicle.mobile_controller_style = VehicleControllerSettings::kJoystick;
  settings().steeringwheel();
  EXPECT_EQ(vehicle.mobile_controller_style, 2);
  world.load("Other");
  EXPECT_EQ(VehicleControllerSettings::instance(world.rt()).mobile_controller_style, 2);
  EXPECT_FALSE(world.store().has_pending()) << "nothing stored";
  // Nothing was written to the store, so the restarted process has only the default style to start
  // from.
  world.restart();
  EXPECT_EQ(VehicleControllerSettings::instance(world.rt()).mobile_controller_style,
            VehicleControllerSettings::kTouchScreen);
}

TEST_F(SettingNewTest, UnsetSettingsObjectFallsBackToTheRuntimes) {
  // With no object wired in, the method has to find the current runtime's instance by itself and
  // change that one.
  settings().controllerSettings = nullptr;
  settings().steeringwheel();
  EXPECT_EQ(VehicleControllerSettings::instance(world.rt()).mobile_controller_style, 2);
}

}  // namespace
}  // namespace pitlane
