/*
 * Checks and runs the script verbs that put a finger or a tilt into the game's input, and the one
 * that tests the car's state. check_drive_arguments fills cmd.numbers with the numeric words in
 * order, and run_drive_command reads them back by index without checking again, so it needs a
 * command that has passed the check. Controls are looked up by name below "moveJoystick", and
 * points on them go from reference space to screen pixels before a finger is placed. Frames run
 * through the two step callbacks, so input must be set before the step that should see it.
 */
#include "app/drive_commands.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

#include "platform/engine/runtime.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane::app {

namespace {

// A finger id of the script's own, clear of what a platform would hand out.
constexpr int kScriptFinger = 9000;

// Words after the verb: wheel has 2, DEGREES and S. The counts must cover the indexes
// check_drive_arguments reads.
const std::map<std::string, int, std::less<>>& shapes() {
  static const std::map<std::string, int, std::less<>> table = {
      {"expect-car", 3}, {"control", 2}, {"wheel", 2}, {"stick", 3}, {"tilt", 2},
  };
  return table;
}

// stod stops at the first character it cannot use, so "12" passes and "12km" does not. It throws
// on text without a number or out of range, and accepts "inf" and "nan", which isfinite turns
// away.
bool read_number(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// Depth first: a child's whole subtree is searched before its next sibling, which decides between
// equal names. An inactive object hides everything below it, and root itself is not compared.
GameObject* find_below(GameObject& root, const std::string& name) {
  for (Transform* child : root.transform().children()) {
    GameObject& o = child->game_object();
    if (!o.active_in_hierarchy()) continue;
    if (o.name() == name) return &o;
    if (GameObject* deeper = find_below(o, name)) return deeper;
  }
  return nullptr;
}

// The rect (reference space) of an active on-screen control, or nullptr.
const RectTransform* control_rect(Runtime& rt, const std::string& name) {
  GameObject* root = rt.find("moveJoystick");
  GameObject* o = root != nullptr ? find_below(*root, name) : nullptr;
  return o != nullptr ? o->get_component<RectTransform>() : nullptr;
}

Vec2 to_screen(Runtime& rt, Vec2 reference) { return rt.module<UiSystem>().reference_to_screen(reference); }

}  // namespace

std::optional<Rect> on_screen_control(Runtime& rt, const std::string& name) {
  const RectTransform* rect = control_rect(rt, name);
  if (rect == nullptr) return std::nullopt;
  const Rect r = rect->screen_rect();
  const Vec2 a = to_screen(rt, {r.x, r.y});
  const Vec2 b = to_screen(rt, {r.x + r.width, r.y + r.height});
  // The corners are sorted, so width and height stay non-negative even if the conversion flips an
  // axis.
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool drive_verb_shape(const std::string& verb, int& words) {
  auto it = shapes().find(verb);
  if (it == shapes().end()) return false;
  words = it->second;
  return true;
}

// Indexes cmd.args without looking at its size, so the word count from drive_verb_shape must
// already hold.
std::string check_drive_arguments(ScriptCommand& cmd) {
  const std::string& v = cmd.verb;
  const auto& a = cmd.args;
  cmd.numbers.clear();
  auto number = [&](std::size_t i, const char* what) -> std::string {
    double d = 0;
    if (!read_number(a[i], d)) return v + " needs " + what + ", got " + a[i];
    cmd.numbers.push_back(d);
    return {};
  };
  auto seconds = [&](std::size_t i) -> std::string {
    if (std::string why = number(i, "seconds"); !why.empty()) return why;
    // number has just pushed this value, so back() is the argument in hand; zero seconds is
    // allowed.
    return cmd.numbers.back() < 0 ? v + " needs seconds, got " + a[i] : std::string{};
  };
  if (v == "expect-car") {
    static const char* kFields[] = {"speed", "x", "y", "z", "upright", "road"};
    bool known = false;
    for (const char* f : kFields) known = known || a[0] == f;
    if (!known) return "expect-car: unknown field " + a[0];
    if (a[1] != "<" && a[1] != ">") return "expect-car: OP is < or >, got " + a[1];
    // Only VALUE is stored: "expect-car speed > 50" leaves numbers[0] = 50, though the word is
    // args[2].
    return number(2, "a number");
  }
  if (v == "control") {
    static const char* kControls[] = {"gas", "brake", "left", "right", "handbrake"};
    bool known = false;
    for (const char* c : kControls) known = known || a[0] == c;
    if (!known) return "control: unknown control " + a[0];
    return seconds(1);
  }
  if (v == "wheel" || v == "tilt") {
    if (std::string why = number(0, "degrees"); !why.empty()) return why;
    return seconds(1);
  }
  if (v == "stick") {
    if (std::string why = number(0, "X from -1 to 1"); !why.empty()) return why;
    if (std::string why = number(1, "Y from -1 to 1"); !why.empty()) return why;
    // Each axis is checked alone, so "1 1" passes.
    if (std::fabs(cmd.numbers[0]) > 1 || std::fabs(cmd.numbers[1]) > 1) return "stick: X and Y lie from -1 to 1";
    return seconds(2);
  }
  return {};
}

DriveResult run_drive_command(Runtime& rt, const ScriptCommand& cmd, const std::function<void(double)>& step_seconds,
                              const std::function<void(long)>& step_frames) {
  const std::string& v = cmd.verb;
  const auto& a = cmd.args;
  Input& input = rt.input();
  if (v == "expect-car") {
    GameObject* car = rt.find_with_tag("Car");
    if (car == nullptr) return {"an active object tagged Car", "none"};
    const auto* drive = car->get_component<CarController>();
    const Vec3 p = car->transform().position();
    double value = 0;
    if (a[0] == "speed") value = drive != nullptr ? drive->speed_kmh() : 0.0;
    if (a[0] == "x") value = p.x;
    if (a[0] == "y") value = p.y;
    if (a[0] == "z") value = p.z;
    // For a unit up vector, above 0.5 means leaning less than 60 degrees from vertical.
    if (a[0] == "upright") value = car->transform().up().y > 0.5f ? 1 : 0;
    if (a[0] == "road" && drive != nullptr) {
      // Wheels standing on the road itself or its kerbs; one in the air stands on nothing.
      for (int i = 0; i < CarController::kWheelCount; ++i) {
        const Surface s = drive->wheel_surface(i);
        if (drive->wheel_on_ground(i) && (s == Surface::Asphalt || s == Surface::Kerb)) value += 1;
      }
    }
    const double want = cmd.numbers[0];
    // Both comparisons are strict, so an equal value fails either way; upright is tested with ">
    // 0".
    const bool ok = a[1] == "<" ? value < want : value > want;
    if (!ok) return {"car " + a[0] + " " + a[1] + " " + a[2], fmt::format("car {} {:.2f}", a[0], value)};
    return {};
  }
  if (v == "tilt") {
    input.set_tilt(static_cast<float>(cmd.numbers[0]));
    step_seconds(cmd.numbers[1]);
    // Taken back after the hold, so the tilt does not carry into the next command.
    input.set_tilt(std::nullopt);
    return {};
  }
  const std::string target = v == "control" ? a[0] : v == "wheel" ? "Wheel" : "StickBase";
  const RectTransform* rect = control_rect(rt, target);
  if (rect == nullptr) return {"an active on-screen control " + target, "none"};
  const Rect r = rect->screen_rect();
  const Vec2 centre = r.center();
  if (v == "control") {
    input.set_touch(kScriptFinger, to_screen(rt, centre));
    step_seconds(cmd.numbers[0]);
  } else if (v == "wheel") {
    // Take the rim at the top, then turn it there in small steps, as a thumb would.
    const float radius = r.width * 0.4f;
    const double degrees = cmd.numbers[0];
    input.set_touch(kScriptFinger, to_screen(rt, centre + Vec2{0, radius}));
    step_frames(1);
    // No step exceeds 20 degrees: 90 gives ceil(4.5) = 5 steps of 18. Zero degrees still makes one
    // step.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(degrees) / 20.0)));
    for (int i = 1; i <= steps; ++i) {
      const float angle = static_cast<float>(degrees * i / steps) * kDegToRad;
      // The angle runs clockwise from the top, so 90 degrees puts the finger at the right of the
      // rim.
      input.set_touch(kScriptFinger, to_screen(rt, centre + Vec2{std::sin(angle), std::cos(angle)} * radius));
      step_frames(1);
    }
    step_seconds(cmd.numbers[1]);
  } else {
    const float radius = r.width * 0.5f;
    input.set_touch(kScriptFinger, to_screen(rt, centre));
    step_frames(1);
    const Vec2 at = centre + Vec2{static_cast<float>(cmd.numbers[0]), static_cast<float>(cmd.numbers[1])} * radius;
    input.set_touch(kScriptFinger, to_screen(rt, at));
    step_seconds(cmd.numbers[2]);
  }
  // The failing returns come before any touch is set, so each finger put down is lifted here. The
  // extra frame lets the release be seen before the next command.
  input.end_touch(kScriptFinger);
  step_frames(1);
  return {};
}

}  // namespace pitlane::app
