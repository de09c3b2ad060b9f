/*
 * Translates key names to codes and back, and keeps the key, axis and touch state that the game
 * reads. press() and release() compare each event with the held state to set the down and up
 * edges, which last until end_frame() clears them. Held keys, axes and touches carry over into the
 * next frame.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace pitlane {

namespace {
struct Named {
  std::string_view name;
  KeyCode key;
};
// Order matters to key_name(), which takes the first entry with a matching code: UpArrow is
// written as "Up", though both names read back to the same key.
constexpr Named kNames[] = {
    {"Space", KeyCode::Space},           {"Escape", KeyCode::Escape},
    {"Return", KeyCode::Return},         {"Tab", KeyCode::Tab},
    {"Backspace", KeyCode::Backspace},   {"Up", KeyCode::UpArrow},
    {"Down", KeyCode::DownArrow},        {"Left", KeyCode::LeftArrow},
    {"Right", KeyCode::RightArrow},      {"UpArrow", KeyCode::UpArrow},
    {"DownArrow", KeyCode::DownArrow},   {"LeftArrow", KeyCode::LeftArrow},
    {"RightArrow", KeyCode::RightArrow}, {"LeftShift", KeyCode::LeftShift},
    {"Mouse0", KeyCode::Mouse0},
};
}  // namespace

std::optional<KeyCode> key_from_name(std::string_view name) {
  if (name.size() == 6 && name.substr(0, 5) == "Alpha" && name[5] >= '0' && name[5] <= '9') {
    // "Alpha7" gives 48 + 7 = 55. This relies on the digit codes being consecutive, as the letters
    // below rely on theirs.
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[5] - '0'));
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'A'));
  }
  for (const Named& n : kNames) {
    if (n.name == name) return n.key;
  }
  return std::nullopt;
}

std::string key_name(KeyCode key) {
  const int v = static_cast<int>(key);
  if (v >= 48 && v <= 57) return "Alpha" + std::string(1, static_cast<char>('0' + (v - 48)));
  // Not {1, c}: braces would make a string of the two characters 1 and c.
  // NOLINTNEXTLINE(modernize-return-braced-init-list)
  if (v >= 97 && v <= 122) return std::string(1, static_cast<char>('A' + (v - 97)));
  for (const Named& n : kNames) {
    if (n.key == key) return std::string(n.name);
  }
  // A code with no name still gets printable text: None becomes "Key0", which key_from_name() does
  // not accept.
  return "Key" + std::to_string(v);
}

void Input::press(KeyCode k) {
  const std::size_t i = index(k);
  // A repeated press of a held key raises no new down edge. A press and release within one frame
  // leave both edges set and the key not held, so a quick tap is still seen.
  if (!held_[i]) {
    down_[i] = true;
    any_down_ = true;
  }
  held_[i] = true;
}

void Input::release(KeyCode k) {
  const std::size_t i = index(k);
  if (held_[i]) up_[i] = true;
  held_[i] = false;
}

float Input::axis(std::string_view name) const {
  auto it = axes_.find(std::string(name));
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::set_axis(std::string name, float value) { axes_[std::move(name)] = std::clamp(value, -1.0f, 1.0f); }

void Input::end_frame() {
  down_.fill(false);
  up_.fill(false);
  any_down_ = false;
}

void Input::set_touch(int id, Vec2 screen_position) {
  for (Touch& t : touches_) {
    if (t.id == id) {
      t.position = screen_position;
      return;
    }
  }
  touches_.push_back({id, screen_position});
}

void Input::end_touch(int id) {
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; }),
                 touches_.end());
}

void Input::fingers(std::vector<Touch>& out) const {
  out.assign(touches_.begin(), touches_.end());
  // The mouse comes after the touches, and its id of -1 tells it apart from them as long as the
  // platform's ids are not negative.
  if (get_key(KeyCode::Mouse0)) out.push_back({kMouseFinger, {pointer_.x, pointer_.y}});
}

}  // namespace pitlane
