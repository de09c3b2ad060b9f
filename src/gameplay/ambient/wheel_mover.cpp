#include "gameplay/ambient/wheel_mover.h"

#include "platform/engine/transform.h"

namespace pitlane {

void WheelMover::update() {
  // One rotation per axis, X then Y then Z: the order changes the result.
  const float step = turnSpeed * direction;
  if (X) transform().rotate({step, 0, 0});
  if (Y) transform().rotate({0, step, 0});
  if (Z) transform().rotate({0, 0, step});
}

}  // namespace pitlane
