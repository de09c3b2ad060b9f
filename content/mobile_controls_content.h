#pragma once
// The gameplay display's on-screen driving controls: "moveJoystick" over the whole display with
// the four styles' roots ("TouchControls", "GyroControls", "SteeringWheel", "Joystick"), the
// "handbrake" button and the "StylePicker", all laid out here and run by the vehicle package's
// MobileControls on moveJoystick.

namespace pitlane {
class GameObject;
class Transform;
}  // namespace pitlane

namespace pitlane::content {

GameObject& build_mobile_controls(Transform& gameplay_display);

}  // namespace pitlane::content
