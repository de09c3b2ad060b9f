#pragma once
// Input: keyboard state per frame (down this frame / held / up this frame), pointer and
// gamepad axes. The front end (or a script) reports presses before a frame; the runtime clears
// the per-frame edges at the end of the frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

// Key codes with the values of the engine convention (ASCII for printable keys).
enum class KeyCode : std::uint16_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  LeftShift = 304,
  Mouse0 = 323,
};

constexpr std::size_t kKeyCount = 512;

// "Alpha7", "W", "Space", "Escape", "Up", "UpArrow", ... ; nullopt for an unknown name.
std::optional<KeyCode> key_from_name(std::string_view name);
std::string key_name(KeyCode key);

// One finger on a touch screen: an id the platform keeps while it stays down, and where it is
// (screen pixels, origin bottom-left, like the pointer).
struct Touch {
  int id = 0;
  Vec2 position{};
};

class Input {
 public:
  // The id the mouse takes as a finger while its left button (Mouse0) is held.
  static constexpr int kMouseFinger = -1;

  [[nodiscard]] bool get_key_down(KeyCode k) const { return down_[index(k)]; }
  [[nodiscard]] bool get_key(KeyCode k) const { return held_[index(k)]; }
  [[nodiscard]] bool get_key_up(KeyCode k) const { return up_[index(k)]; }
  [[nodiscard]] bool any_key_down() const { return any_down_; }

  void press(KeyCode k);
  void release(KeyCode k);

  // Named axes in -1..1 ("Horizontal", "Vertical", gamepad sticks). Keyboard keys are not
  // mixed in here; a vehicle reads keys and axes itself.
  [[nodiscard]] float axis(std::string_view name) const;
  void set_axis(std::string name, float value);

  [[nodiscard]] Vec3 pointer_position() const { return pointer_; }
  void set_pointer_position(Vec3 p) { pointer_ = p; }

  // Multi-touch, fed by whatever platform has a touch screen (a browser's touch events, a
  // phone): a finger goes down or moves with set_touch and lifts with end_touch.
  void set_touch(int id, Vec2 screen_position);
  void end_touch(int id);
  [[nodiscard]] const std::vector<Touch>& touches() const { return touches_; }
  // Every finger on the screen: the touches, plus the mouse as one more finger (kMouseFinger)
  // while Mouse0 is held. Fills `out` (cleared first), so a caller can keep one buffer.
  void fingers(std::vector<Touch>& out) const;

  // The device's tilt to the right in degrees (a phone's orientation sensor), nullopt on a
  // device that reports none.
  [[nodiscard]] std::optional<float> tilt() const { return tilt_; }
  void set_tilt(std::optional<float> degrees) { tilt_ = degrees; }

  // Clears this frame's down/up edges; called by the runtime at the end of a frame.
  void end_frame();

 private:
  static std::size_t index(KeyCode k) { return static_cast<std::size_t>(k) % kKeyCount; }
  std::array<bool, kKeyCount> down_{};
  std::array<bool, kKeyCount> held_{};
  std::array<bool, kKeyCount> up_{};
  bool any_down_ = false;
  std::unordered_map<std::string, float> axes_;
  Vec3 pointer_{};
  std::vector<Touch> touches_;
  std::optional<float> tilt_;
};

}  // namespace pitlane
