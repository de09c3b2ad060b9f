/*
 * Builds the driving controls as named panels under one root and hands them to the MobileControls
 * component on that root. Each steering style is a full-size group, so a style is shown or hidden
 * through a single object. The handbrake and the style picker hang from the root instead, so
 * hiding a group leaves them in place.
 */
#include "content/mobile_controls_content.h"

#include "content/art.h"
#include "content/ui_kit.h"
#include "menus/bindings.h"
#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/vehicle/mobile_controls.h"

namespace pitlane::content {

namespace {

constexpr Color kControl{1, 1, 1, 0.35f};

// A see-through control pad with a caption (not a Button: it acts while held, not on release).
GameObject& pad(Transform& parent, const char* name, const char* caption, Vec2 centre, Vec2 size, int font = 26) {
  GameObject& o = make_panel(parent, name, Place::at({0, 0}, size, centre), kControl);
  make_label(o.transform(), "Caption", caption, Place::fill(), font);
  return o;
}

GameObject& group(Transform& parent, const char* name) {
  GameObject& o = make_panel(parent, name, Place::fill(), Color::clear());
  // A clear panel still covers the whole display; as a raycast target it could take presses meant
  // for whatever lies beneath it.
  o.get_component<Image>()->raycast_target = false;
  return o;
}

// The pedals of the styles that steer with something else.
void pedals(Transform& style) {
  // The brake ends at 890 + 55 = 945 and the gas starts at 1020 - 55 = 965, which leaves 20 units
  // between them.
  pad(style, "brake", "BRAKE", {890, 90}, {110, 120}, 22);
  pad(style, "gas", "GAS", {1020, 110}, {110, 170}, 26);
}

}  // namespace

GameObject& build_mobile_controls(Transform& gameplay_display) {
  GameObject& root = group(gameplay_display, "moveJoystick");
  Transform& r = root.transform();
  auto& controls = root.add_component<MobileControls>();

  GameObject& touch = group(r, "TouchControls");
  pad(touch.transform(), "left", "<", {90, 110}, {140, 140}, 60);
  pad(touch.transform(), "right", ">", {250, 110}, {140, 140}, 60);
  pedals(touch.transform());

  GameObject& gyro = group(r, "GyroControls");
  pedals(gyro.transform());
  make_label(gyro.transform(), "Hint", "Tilt to steer", Place::at({0, 0}, {300, 40}, {170, 60}), 24);

  GameObject& wheel_style = group(r, "SteeringWheel");
  Image& wheel =
      make_image(wheel_style.transform(), "Wheel", art::ring(), Place::at({0, 0}, {240, 240}, {170, 170}), kControl);
  // As a child of the wheel, the knob follows the wheel's own transform.
  make_image(wheel.game_object().transform(), "WheelKnob", art::disc(), Place::centre({46, 46}),
             Color{1, 0.85f, 0.2f, 0.9f});
  pedals(wheel_style.transform());

  GameObject& stick_style = group(r, "Joystick");
  Image& base = make_image(stick_style.transform(), "StickBase", art::disc(), Place::at({0, 0}, {240, 240}, {170, 170}),
                           kControl);
  // With a base of 240 and a knob of 90, the knob can move (240 - 90) / 2 = 75 units from the
  // centre before it crosses the rim.
  make_image(base.game_object().transform(), "StickKnob", art::disc(), Place::centre({90, 90}), Color{1, 1, 1, 0.8f});

  controls.styles = {Ref<GameObject>(touch), Ref<GameObject>(gyro), Ref<GameObject>(wheel_style),
                     Ref<GameObject>(stick_style)};
  // Its lower edge is at 215 - 40 = 175, clear of the brake pad's top at 90 + 60 = 150.
  controls.handbrake = pad(r, "handbrake", "HANDBRAKE", {890, 215}, {110, 80}, 16);

  Button& picker =
      make_button(r, "StylePicker", "", Place::at({0, 1}, {150, 56}, {110, -235}), palette::kButtonDark, 20);
  controls.style_label = make_label(picker.game_object().transform(), "Text", "", Place::fill(), 20);
  bind(picker, controls, "next_style", &MobileControls::next_style);
  // Runs after the list is filled, since it walks that list; the references were all set just
  // above, so they are used without a check.
  for (const Ref<GameObject>& style : controls.styles) style->set_active(false);  // shown by the style
  return root;
}

}  // namespace pitlane::content
