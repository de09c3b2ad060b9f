#pragma once
// RectTransform: where a UI element sits on its canvas. Layout works in the canvas's reference
// space (1280x720 units, origin bottom-left, y up, as pointer positions are), whatever the
// real screen size; the front end and UiSystem map the reference space onto the screen.
//
// The element's rect is found from its parent's rect: the anchors pick a region of the parent
// (anchor_min == anchor_max is a point), `size` is added to that region's size, and `offset`
// moves the pivot away from the anchor point. A parent without a RectTransform is looked
// through; the canvas itself covers the whole reference space.
//
// The object's Transform moves the element on from there: its local x and y are added to the
// pivot (in reference units), so tweens and scripts move UI by moving transforms, as they move
// anything else. With the layout at a bottom-left anchor and no offset, and its parents'
// transforms at the origin, an element's world position is its place in the reference space.
// Rotation and scale of UI transforms are not applied.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner

  [[nodiscard]] constexpr float x_max() const { return x + width; }
  [[nodiscard]] constexpr float y_max() const { return y + height; }
  [[nodiscard]] constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included on the lower-left side only, so two touching rects never both hold a point.
  [[nodiscard]] constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x_max() && p.y >= y && p.y < y_max(); }
  constexpr bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 size{100, 30};  // added to the anchored region of the parent (reference units)
  Vec2 offset{0, 0};   // pivot position relative to the anchor point (reference units)
  Vec2 pivot{0.5f, 0.5f};

  // Stretches over the whole parent (anchors 0..1, no size or offset of its own).
  void stretch_to_parent() {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    size = {0, 0};
    offset = {0, 0};
  }

  // The rect in the reference space, through every parent RectTransform up to the canvas.
  // An object that holds a Canvas covers the whole reference space.
  [[nodiscard]] Rect screen_rect() const;
  // The rect of whatever this element is laid out in (parent rect, or the canvas).
  [[nodiscard]] Rect parent_rect() const;
};

}  // namespace pitlane
