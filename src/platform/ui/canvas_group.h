#pragma once
// CanvasGroup: fades and gates a whole UI subtree. Alphas multiply down the hierarchy; the
// front end draws with the combined value. Buttons under a group that is not interactable
// cannot be pressed; elements under a group that does not block raycasts, or whose combined
// alpha is 0, let clicks through (what the player cannot see does not take taps).

#include "platform/engine/component.h"

namespace pitlane {

class GameObject;

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocks_raycasts = true;

  // Product of the alphas of every enabled group on `object` and its parents (1 when none).
  [[nodiscard]] static float combined_alpha(const GameObject& object);
  // False when an enabled group on `object` or a parent does not block raycasts: the element
  // is then transparent to clicks.
  [[nodiscard]] static bool receives_raycasts(const GameObject& object);
  // False when an enabled group on `object` or a parent is not interactable.
  [[nodiscard]] static bool allows_interaction(const GameObject& object);
};

}  // namespace pitlane
