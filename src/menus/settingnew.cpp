/*
 * Button handlers that show or hide one panel and write the steering choice straight into a shared
 * settings object; while the panel is unset, showing and hiding do nothing.
 */
#include "menus/settingnew.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/vehicle/vehicle_controller_settings.h"

namespace pitlane {

void settingnew::steering() {
  if (panel) panel->set_active(true);
}

void settingnew::closepanel() {
  if (panel) panel->set_active(false);
}

void settingnew::steeringwheel() {
  VehicleControllerSettings& settings =
      controllerSettings != nullptr ? *controllerSettings : VehicleControllerSettings::instance(runtime());
  settings.mobile_controller_style = VehicleControllerSettings::kSteeringWheel;
}

}  // namespace pitlane
