/*
 * Works out what an element inherits from the groups on itself and its ancestors: one shared
 * upward walk, folded into a product or a logical AND.
 */
#include "platform/ui/canvas_group.h"

#include "platform/engine/game_object.h"

namespace pitlane {

namespace {
template <class Fn>
void for_each_group(const GameObject& object, Fn&& fn) {
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    for (const CanvasGroup* g : t->game_object().get_components<CanvasGroup>()) {
      // A disabled group is skipped, but the groups above it still count.
      if (g->enabled()) fn(*g);
    }
  }
}
}  // namespace

float CanvasGroup::combined_alpha(const GameObject& object) {
  float a = 1.0f;
  // Groups at 0.5 and 0.4 give 0.2; nothing clamps the result.
  for_each_group(object, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::receives_raycasts(const GameObject& object) {
  bool ok = true;
  for_each_group(object, [&](const CanvasGroup& g) { ok = ok && g.blocks_raycasts; });
  return ok;
}

bool CanvasGroup::allows_interaction(const GameObject& object) {
  bool ok = true;
  for_each_group(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

}  // namespace pitlane
