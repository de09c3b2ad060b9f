#pragma once
// UiSystem: the runtime service that routes clicks into the UI (runtime.service<UiSystem>()).
//
// A click at a screen point reaches the topmost interactable button under it. Canvases are
// searched from the highest sorting_order down (equal orders: the later-created canvas on
// top); inside a canvas, later siblings and children are on top of earlier ones. Only shown
// canvases (enabled, with active objects) and active, enabled elements count. A button that
// cannot be pressed (not interactable, or under a group that is not interactable) is passed
// over, and so is everything under a group that does not block raycasts or is faded out to
// alpha 0 (a hidden promo banner takes no taps); an image or raw image that is a raycast
// target and is not part of a button stops the click (a panel covering the menu behind it).
//
// Pointers returned here are valid for the current frame only.

#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

class Runtime;
class Button;
class Canvas;

class UiSystem {
 public:
  explicit UiSystem(Runtime& runtime) : runtime_(&runtime) {}

  // Screen size in pixels (the front end's window); the reference space is stretched over it.
  void set_screen_size(float width, float height);
  [[nodiscard]] Vec2 screen_size() const { return screen_size_; }
  // Screen pixels (origin bottom-left, y up) to the canvas reference space, and back.
  [[nodiscard]] Vec2 screen_to_reference(Vec2 screen_point) const;
  [[nodiscard]] Vec2 reference_to_screen(Vec2 reference_point) const;

  // Presses the topmost interactable button under `screen_point` (screen pixels, origin
  // bottom-left). Returns whether a button was pressed.
  bool click(Vec2 screen_point);
  // The button click() would press, without pressing it.
  [[nodiscard]] Button* button_at(Vec2 screen_point) const;

  // A button by its object's name, else by one of its binding labels ("btn_Play()").
  // Visible buttons win over hidden ones, topmost first; nullptr when none matches.
  [[nodiscard]] Button* find_button(std::string_view object_name_or_label) const;

  // Buttons on shown canvases whose objects are active, which are enabled and not faded out
  // to alpha 0, interactable or not, in drawing order (bottom first).
  [[nodiscard]] std::vector<Button*> visible_buttons() const;

  // Shown root canvases in drawing order (bottom first); the front end draws in this order.
  [[nodiscard]] std::vector<Canvas*> canvases_in_draw_order() const;

 private:
  Runtime* runtime_;
  Vec2 screen_size_{1280, 720};
};

}  // namespace pitlane
