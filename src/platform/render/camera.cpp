/*
 * Chooses cameras for drawing: the enabled ones are collected and sorted by depth, and the main
 * camera falls back to the front of that list when none carries the tag.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/engine/runtime.h"

namespace pitlane {

Camera* Camera::main(const Runtime& runtime) {
  for (Camera* c : runtime.find_objects_of_type<Camera>()) {
    if (c->enabled() && c->game_object().compare_tag("MainCamera")) return c;
  }
  const std::vector<Camera*> drawn = in_draw_order(runtime);
  return drawn.empty() ? nullptr : drawn.front();
}

std::vector<Camera*> Camera::in_draw_order(const Runtime& runtime) {
  std::vector<Camera*> out;
  for (Camera* c : runtime.find_objects_of_type<Camera>()) {
    if (c->enabled()) out.push_back(c);
  }
  // Stable, so cameras of equal depth keep the order they were found in.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

}  // namespace pitlane
