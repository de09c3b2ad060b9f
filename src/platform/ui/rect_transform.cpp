#include "platform/ui/rect_transform.h"

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas.h"

namespace pitlane {

Rect RectTransform::parent_rect() const {
  for (const Transform* p = transform().parent(); p != nullptr; p = p->parent()) {
    const GameObject& o = p->game_object();
    if (o.get_component<Canvas>() != nullptr) return Canvas::reference_rect();
    if (const auto* rt = o.get_component<RectTransform>()) return rt->screen_rect();
  }
  return Canvas::reference_rect();
}

Rect RectTransform::screen_rect() const {
  if (game_object().get_component<Canvas>() != nullptr) return Canvas::reference_rect();
  const Rect p = parent_rect();
  const float ax0 = p.x + p.width * anchor_min.x;
  const float ax1 = p.x + p.width * anchor_max.x;
  const float ay0 = p.y + p.height * anchor_min.y;
  const float ay1 = p.y + p.height * anchor_max.y;
  const float width = (ax1 - ax0) + size.x;
  const float height = (ay1 - ay0) + size.y;
  // The pivot sits at the anchor point (the anchors' region at the pivot's fraction), plus the
  // offset, plus wherever the transform has been moved to.
  const Vec3 moved = transform().local_position();
  const float px = ax0 + (ax1 - ax0) * pivot.x + offset.x + moved.x;
  const float py = ay0 + (ay1 - ay0) * pivot.y + offset.y + moved.y;
  return {px - width * pivot.x, py - height * pivot.y, width, height};
}

}  // namespace pitlane
