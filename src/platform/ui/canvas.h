#pragma once
// Canvas: the root of a screen-space UI. Everything below it is drawn over the 3D view in
// hierarchy order (later siblings and children on top); canvases with a higher sorting_order
// are drawn, and hit by clicks, above lower ones. A disabled canvas (Component::set_enabled)
// shows nothing and takes no clicks, but its objects stay active.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/ui/rect_transform.h"

namespace pitlane {

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 1280.0f;
  static constexpr float kReferenceHeight = 720.0f;
  static constexpr Rect reference_rect() { return {0, 0, kReferenceWidth, kReferenceHeight}; }

  int sorting_order = 0;

  // This canvas and every canvas above it are enabled, and the object is active.
  [[nodiscard]] bool is_shown() const;
  // The outermost canvas this one is nested in (itself when it is a root canvas); nested
  // canvases draw and sort with their root.
  [[nodiscard]] Canvas& root_canvas();
};

}  // namespace pitlane
