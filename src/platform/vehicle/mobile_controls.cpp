/*
 * Turns the fingers on the screen into steering, throttle and handbrake in DriveInput on each
 * update. The fingers are read and converted to the UI's reference space, the module is cleared,
 * then the pedals, the shown style's steering and the handbrake are written in that order. Buttons
 * and pedals only ask whether some finger lies inside them now, while the wheel and the stick
 * belong to one finger from touch-down until it lifts, wherever it slides. Telling a new finger
 * from a held one needs the previous frame's list, so the swap comes last.
 */
#include "platform/vehicle/mobile_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/vehicle_controller_settings.h"

namespace pitlane {

namespace {

// Depth first: a child is tested before its own descendants and the first match wins. The root
// itself is not tested.
GameObject* find_named(GameObject& root, const char* name) {
  for (Transform* child : root.transform().children()) {
    GameObject& o = child->game_object();
    if (o.name() == name) return &o;
    if (GameObject* deeper = find_named(o, name)) return deeper;
  }
  return nullptr;
}

// Degrees clockwise from straight up, as a wheel turns.
float angle_of(Vec2 v) { return std::atan2(v.x, v.y) * kRadToDeg; }

float len(Vec2 v) { return std::hypot(v.x, v.y); }

// Brings a difference of two angles to the short way round: a finger crossing the bottom of the
// wheel from 170 to -170 gives -340, which becomes 20, a small clockwise step.
float wrap_degrees(float a) {
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

// Null means the finger is absent: in fingers_ that it has lifted, in previous_ that it has just
// come down.
const Touch* finger(const std::vector<Touch>& fingers, int id) {
  for (const Touch& t : fingers) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace

void MobileControls::awake() { runtime().module<DriveInput>().movement_control = game_object(); }

// The module keeps what was written last, so a pedal held at this moment would otherwise stay
// pressed. With previous_ empty, a finger still down counts as new on the next update and can take
// hold again.
void MobileControls::on_disable() {
  runtime().module<DriveInput>().clear();
  wheel_held_ = false;
  stick_held_ = false;
  previous_.clear();
}

void MobileControls::next_style() {
  auto& settings = VehicleControllerSettings::instance(runtime());
  // Steps from the shown style: 3 wraps to 0, and an out-of-range value, shown as 0, goes to 1.
  settings.mobile_controller_style = (settings.shown_style() + 1) % VehicleControllerSettings::kStyleCount;
  show(settings.shown_style());
}

void MobileControls::show(int style) {
  shown_ = style;
  for (int i = 0; i < static_cast<int>(styles.size()); ++i) {
    if (GameObject* root = styles[i].get()) root->set_active(i == style);
  }
  if (Text* label = style_label.get()) label->text = VehicleControllerSettings::instance(runtime()).style_name();
  wheel_held_ = false;
  stick_held_ = false;
  wheel_angle_ = 0;
  // Must follow the assignment of shown_, which selects the root that control() searches. Parts a
  // style lacks stay empty, and held and tint skip them.
  controls_ =
      Shown{control("gas"),       control("brake"),     control("left"),
            control("right"),     control("Wheel"),     control("WheelKnob"),
            control("StickBase"), control("StickKnob"), handbrake ? control(handbrake->name().c_str()) : Control{}};
}

MobileControls::Control MobileControls::control(const char* name) const {
  Control c;
  GameObject* root = shown_ >= 0 ? styles[shown_].get() : nullptr;
  GameObject* o = root != nullptr ? find_named(*root, name) : nullptr;
  // The shared handbrake is matched by name only when the shown root holds no object of that name.
  if (o == nullptr && handbrake && handbrake->name() == name) o = handbrake.get();
  if (o == nullptr) return c;
  c.object = *o;
  if (auto* rect = o->get_component<RectTransform>()) c.rect = *rect;
  if (auto* image = o->get_component<Image>()) c.image = *image;
  return c;
}

Vec2 MobileControls::to_reference(Vec2 screen) const {
  const UiSystem* ui = runtime().find_service<UiSystem>();
  return ui != nullptr ? ui->screen_to_reference(screen) : screen;
}

bool MobileControls::held(const Control& c) const {
  // No finger, nothing held: the control's place is not worked out (it walks up to the canvas).
  if (fingers_.empty() || !c.rect || !c.object->active_in_hierarchy()) return false;
  const Rect r = c.rect->screen_rect();
  return std::any_of(fingers_.begin(), fingers_.end(), [&](const Touch& t) { return r.contains(t.position); });
}

void MobileControls::tint(const Control& c, bool is_held) const {
  if (Image* image = c.image.get()) image->color.a = is_held ? held_alpha : idle_alpha;
}

void MobileControls::update_wheel(const Control& wheel, const Control& knob, float dt) {
  if (!wheel.rect) return;
  const Rect r = wheel.rect->screen_rect();
  const Vec2 centre = r.center();
  const float radius = r.width * 0.5f;
  if (wheel_held_) {
    const Touch* t = finger(fingers_, wheel_finger_);
    if (t == nullptr) {
      wheel_held_ = false;
    } else {
      const Vec2 from_centre = t->position - centre;
      // Near the hub the angle jumps with every pixel: hold the wheel still there.
      if (len(from_centre) > radius * 0.15f) {
        const float a = angle_of(from_centre);
        // Adds only the finger's movement since the last reading, so the wheel does not jump to
        // the finger on touch. At full lock the stored finger angle still follows, so turning back
        // unwinds at once.
        wheel_angle_ =
            std::clamp(wheel_angle_ + wrap_degrees(a - wheel_finger_angle_), -wheel_full_lock, wheel_full_lock);
        wheel_finger_angle_ = a;
      }
    }
  }
  if (!wheel_held_) {
    // A finger that comes down on the wheel takes hold of it where it touches.
    for (const Touch& t : fingers_) {
      if (finger(previous_, t.id) == nullptr && r.contains(t.position)) {
        wheel_held_ = true;
        wheel_finger_ = t.id;
        wheel_finger_angle_ = angle_of(t.position - centre);
        break;
      }
    }
  }
  if (!wheel_held_) {
    const float back = wheel_return * dt;
    // Max and min stop the wheel at zero instead of letting it swing past: at 540 degrees per
    // second, a 0.02 s frame takes 5 degrees to 0, not to -5.8.
    wheel_angle_ = wheel_angle_ > 0 ? std::max(wheel_angle_ - back, 0.0f) : std::min(wheel_angle_ + back, 0.0f);
  }
  tint(wheel, wheel_held_);
  if (knob.object) {
    const float a = wheel_angle_ * kDegToRad;
    knob.object->transform().set_local_position(Vec3{std::sin(a), std::cos(a), 0} * (radius * 0.78f));
  }
}

float MobileControls::update_stick(const Control& base, const Control& knob, Vec2& stick) {
  stick = {0, 0};
  if (!base.rect) return 0;
  const Rect r = base.rect->screen_rect();
  const float radius = r.width * 0.5f;
  if (stick_held_ && finger(fingers_, stick_finger_) == nullptr) stick_held_ = false;
  if (!stick_held_) {
    for (const Touch& t : fingers_) {
      if (finger(previous_, t.id) == nullptr && r.contains(t.position)) {
        stick_held_ = true;
        stick_finger_ = t.id;
        break;
      }
    }
  }
  if (stick_held_) {
    // stick_held_ is true here only for an id present in fingers_, so the lookup finds its finger.
    Vec2 v = (finger(fingers_, stick_finger_)->position - r.center()) * (1.0f / std::max(radius, 1.0f));
    // Beyond the rim only the direction counts: (1.2, 1.6) has length 2 and becomes (0.6, 0.8).
    if (len(v) > 1) v = v * (1.0f / len(v));
    stick = v;
  }
  tint(base, stick_held_);
  if (knob.object) knob.object->transform().set_local_position(Vec3{stick.x, stick.y, 0} * radius);
  return len(stick);
}

void MobileControls::update() {
  auto& settings = VehicleControllerSettings::instance(runtime());
  // Also true on the first update, as shown_ starts at -1, and after a caller assigns the setting
  // directly.
  if (settings.shown_style() != shown_) show(settings.shown_style());

  const Input& in = runtime().input();
  in.fingers(fingers_);
  for (Touch& t : fingers_) t.position = to_reference(t.position);

  auto& out = runtime().module<DriveInput>();
  out.clear();
  const float dt = runtime().time().unscaled_delta_time;

  const Control& brake_pedal = controls_.brake;
  const Control& gas_pedal = controls_.gas;
  const bool gas = held(gas_pedal);
  const bool brake = held(brake_pedal);
  tint(gas_pedal, gas);
  tint(brake_pedal, brake);
  out.throttle = (gas ? 1.0f : 0.0f) - (brake ? 1.0f : 0.0f);

  switch (shown_) {
    case VehicleControllerSettings::kTouchScreen: {
      const Control& left = controls_.left;
      const Control& right = controls_.right;
      const bool l = held(left);
      const bool r = held(right);
      tint(left, l);
      tint(right, r);
      out.steer = (r ? 1.0f : 0.0f) - (l ? 1.0f : 0.0f);
      break;
    }
    case VehicleControllerSettings::kGyro: {
      if (const std::optional<float> tilt = in.tilt()) {
        // With 30 degrees for full lock, a tilt of 15 steers 0.5. The floor of 1 keeps the divisor
        // off zero.
        out.steer = std::clamp(*tilt / std::max(tilt_full_lock, 1.0f), -1.0f, 1.0f);
        break;
      }
      // No tilt sensor: a finger held away from every control and button stands in for it.
      const UiSystem* ui = runtime().find_service<UiSystem>();
      const Control& hb = controls_.handbrake;
      for (const Touch& t : fingers_) {
        const bool on_control = (gas_pedal.rect && gas_pedal.rect->screen_rect().contains(t.position)) ||
                                (brake_pedal.rect && brake_pedal.rect->screen_rect().contains(t.position)) ||
                                (hb.rect && hb.rect->screen_rect().contains(t.position));
        // The fingers were converted to reference space above, so the point is turned back into
        // screen coordinates for this query.
        const bool on_button = ui != nullptr && ui->button_at(ui->reference_to_screen(t.position)) != nullptr;
        if (on_control || on_button) continue;
        // The first free finger decides: x = 840 gives 0.5, and 1040 or more gives full right.
        out.steer = std::clamp((t.position.x - 640.0f) / 400.0f, -1.0f, 1.0f);
        break;
      }
      break;
    }
    case VehicleControllerSettings::kSteeringWheel:
      update_wheel(controls_.wheel, controls_.wheel_knob, dt);
      out.steer = wheel_angle_ / std::max(wheel_full_lock, 1.0f);
      break;
    case VehicleControllerSettings::kJoystick: {
      Vec2 stick;
      update_stick(controls_.stick_base, controls_.stick_knob, stick);
      out.steer = stick.x;
      // Replaces the throttle worked out from the pedals above.
      out.throttle = stick.y;
      break;
    }
    default:
      break;
  }
  out.handbrake = held(controls_.handbrake);
  tint(controls_.handbrake, out.handbrake);
  previous_.swap(fingers_);
}

}  // namespace pitlane
