#pragma once
// VehicleControllerSettings: the vehicle package's settings object, a runtime service. It holds
// which on-screen steering control the gameplay display shows (keyboard and gamepad work in
// every style). It lives as long as the runtime (across scene loads) and keeps the style under
// its own store key, "VehicleControllerStyle", so a chosen style survives a restart; a first
// run starts with the touch-screen style.
//
// Callers may simply assign mobile_controller_style: the object writes a changed style to the
// store at the end of the frame (the store makes it durable with the frame's other writes).

#include "platform/engine/runtime.h"

namespace pitlane {

class VehicleControllerSettings {
 public:
  // Values of mobile_controller_style.
  static constexpr int kTouchScreen = 0;
  static constexpr int kGyro = 1;
  static constexpr int kSteeringWheel = 2;
  static constexpr int kJoystick = 3;
  static constexpr int kStyleCount = 4;
  static constexpr const char* kStoreKey = "VehicleControllerStyle";

  explicit VehicleControllerSettings(Runtime& runtime);
  ~VehicleControllerSettings();
  VehicleControllerSettings(const VehicleControllerSettings&) = delete;
  VehicleControllerSettings& operator=(const VehicleControllerSettings&) = delete;

  int mobile_controller_style = kTouchScreen;

  // The current runtime's settings object, for code with no runtime at hand; the runtime's
  // module otherwise.
  static VehicleControllerSettings& instance();
  static VehicleControllerSettings& instance(Runtime& runtime);

  // The style's name for logs and the front end: "TouchScreen", "Gyro", "SteeringWheel",
  // "Joystick", or "Unknown" for any other value.
  [[nodiscard]] const char* style_name() const;
  // The style to show: mobile_controller_style, or the touch screen for a value out of range.
  [[nodiscard]] int shown_style() const;

  // Writes the style to the store now if it changed (the end-of-frame hook does the same).
  void remember();

 private:
  Runtime& runtime_;
  int stored_ = kTouchScreen;
  Runtime::HookId hook_{};
};

}  // namespace pitlane
