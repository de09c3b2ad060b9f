/*
 * Both queries climb the transform parents to the top on each call; nothing is cached, so
 * reparenting takes effect at once.
 */
#include "platform/ui/canvas.h"

#include "platform/engine/game_object.h"

namespace pitlane {

bool Canvas::is_shown() const {
  if (!is_active_and_enabled()) return false;
  for (const Transform* p = transform().parent(); p != nullptr; p = p->parent()) {
    for (const Canvas* c : p->game_object().get_components<Canvas>()) {
      if (!c->enabled()) return false;
    }
  }
  return true;
}

Canvas& Canvas::root_canvas() {
  Canvas* root = this;
  for (const Transform* p = transform().parent(); p != nullptr; p = p->parent()) {
    // Overwrites without stopping, so the outermost canvas wins, enabled or not.
    if (auto* c = p->game_object().get_component<Canvas>()) root = c;
  }
  return *root;
}

}  // namespace pitlane
