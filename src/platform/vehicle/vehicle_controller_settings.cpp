#include "platform/vehicle/vehicle_controller_settings.h"

#include "platform/engine/runtime.h"

namespace pitlane {

VehicleControllerSettings& VehicleControllerSettings::instance() { return instance(Runtime::current()); }

VehicleControllerSettings& VehicleControllerSettings::instance(Runtime& runtime) {
  return runtime.module<VehicleControllerSettings>();
}

const char* VehicleControllerSettings::style_name() const {
  switch (mobile_controller_style) {
    case kTouchScreen:
      return "TouchScreen";
    case kGyro:
      return "Gyro";
    case kSteeringWheel:
      return "SteeringWheel";
    case kJoystick:
      return "Joystick";
    default:
      return "Unknown";
  }
}

}  // namespace pitlane
