#pragma once
// MobileControls: the on-screen driving controls of the four steering styles, on the scene's
// movement control object (its children are the styles' roots, laid out by the scene). It shows
// the root of the style VehicleControllerSettings holds and hides the other three, reads every
// finger on the screen (multi-touch; the mouse is one finger) and writes what they ask of the car
// to DriveInput each frame. Keyboard and gamepad keep working beside it in every style.
//
//   0 "TouchControls": buttons "left" and "right", pedals "gas" and "brake";
//   1 "GyroControls": the device's tilt steers (without one, a finger held anywhere off the
//     controls steers by how far right or left of the middle it is), pedals "gas" and "brake";
//   2 "SteeringWheel": "Wheel" turns under the finger that holds it, its "WheelKnob" shows the
//     turn, and it springs back to the centre when let go; pedals "gas" and "brake";
//   3 "Joystick": "StickBase" with its "StickKnob", one stick for steering and throttle.
// A "handbrake" button beside the styles works in all of them, and "StylePicker" (a Button
// bound to next_style) steps through the styles, which the settings object keeps.
//
// While the movement control is hidden the car takes no throttle or steering at all
// (DriveInput::movement_held_back), whatever the input.

#include <array>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;
class Image;
class RectTransform;
class Text;

class MobileControls : public Component {
 public:
  // The four styles' roots, in style order (touch screen, gyro, steering wheel, joystick).
  std::array<Ref<GameObject>, 4> styles;
  Ref<GameObject> handbrake;    // works in every style
  Ref<Text> style_label;        // shows the style's name (on the picker)
  float tilt_full_lock = 30;    // degrees of tilt that steer fully
  float wheel_full_lock = 135;  // degrees the wheel turns for a full lock
  float wheel_return = 540;     // degrees per second it springs back when let go
  float idle_alpha = 0.35f;     // controls are see-through until pressed
  float held_alpha = 0.75f;

  [[nodiscard]] int shown_style() const { return shown_; }
  // Degrees the wheel is turned (positive clockwise), for the knob and tests.
  [[nodiscard]] float wheel_angle() const { return wheel_angle_; }

  void next_style();

  void awake() override;
  void update() override;
  void on_disable() override;

 private:
  struct Control {
    Ref<GameObject> object;
    Ref<RectTransform> rect;
    Ref<Image> image;
  };
  // The shown style's controls, found once when it is shown (a frame must not walk the tree).
  struct Shown {
    Control gas, brake, left, right, wheel, wheel_knob, stick_base, stick_knob, handbrake;
  };
  void show(int style);
  [[nodiscard]] Control control(const char* name) const;
  [[nodiscard]] bool held(const Control& c) const;
  void tint(const Control& c, bool held) const;
  [[nodiscard]] Vec2 to_reference(Vec2 screen) const;
  void update_wheel(const Control& wheel, const Control& knob, float dt);
  float update_stick(const Control& base, const Control& knob, Vec2& stick);

  int shown_ = -1;
  Shown controls_;
  std::vector<Touch> fingers_;   // this frame's fingers, in the reference space
  std::vector<Touch> previous_;  // last frame's, to tell new fingers from held ones
  int wheel_finger_ = 0;
  bool wheel_held_ = false;
  float wheel_angle_ = 0;
  float wheel_finger_angle_ = 0;
  int stick_finger_ = 0;
  bool stick_held_ = false;
};

}  // namespace pitlane
