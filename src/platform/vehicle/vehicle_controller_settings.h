#pragma once
// VehicleControllerSettings: the vehicle package's settings object, a runtime service. It holds
// which on-screen steering control the phone build shows; the desktop build steers with the
// keyboard whatever it says. It lives as long as the runtime (across scene loads) and is not
// stored: a new process starts with the touch-screen style.

namespace pitlane {

class Runtime;

class VehicleControllerSettings {
 public:
  // Values of mobile_controller_style.
  static constexpr int kTouchScreen = 0;
  static constexpr int kGyro = 1;
  static constexpr int kSteeringWheel = 2;
  static constexpr int kJoystick = 3;

  int mobile_controller_style = kTouchScreen;

  // The current runtime's settings object, for code with no runtime at hand; the runtime's
  // module otherwise.
  static VehicleControllerSettings& instance();
  static VehicleControllerSettings& instance(Runtime& runtime);

  // The style's name for logs and the front end: "TouchScreen", "Gyro", "SteeringWheel",
  // "Joystick", or "Unknown" for any other value.
  [[nodiscard]] const char* style_name() const;
};

}  // namespace pitlane
