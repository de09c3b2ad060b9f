/*
 * Loads the chosen control style from the runtime's store and writes it back when a frame ends
 * with a different value.
 */
#include "platform/vehicle/vehicle_controller_settings.h"

namespace pitlane {

VehicleControllerSettings::VehicleControllerSettings(Runtime& runtime) : runtime_(runtime) {
  stored_ = runtime.store().get_int(kStoreKey, kTouchScreen);
  mobile_controller_style = stored_;
  // The hook captures this object, so the destructor has to remove it before the object goes away.
  hook_ = runtime.add_hook(FramePhase::EndFrame, "vehicle settings", [this](float) { remember(); });
}

VehicleControllerSettings::~VehicleControllerSettings() { runtime_.remove_hook(hook_); }

VehicleControllerSettings& VehicleControllerSettings::instance() { return instance(Runtime::current()); }

VehicleControllerSettings& VehicleControllerSettings::instance(Runtime& runtime) {
  return runtime.module<VehicleControllerSettings>();
}

void VehicleControllerSettings::remember() {
  // stored_ mirrors the store, so frames without a change write nothing.
  if (mobile_controller_style == stored_) return;
  stored_ = mobile_controller_style;
  runtime_.store().set_int(kStoreKey, stored_);
}

int VehicleControllerSettings::shown_style() const {
  // Only the shown value falls back: a style of 7 shows as 0, yet style_name still says "Unknown"
  // and remember stores 7.
  return mobile_controller_style >= 0 && mobile_controller_style < kStyleCount ? mobile_controller_style : kTouchScreen;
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
