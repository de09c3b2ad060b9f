/*
 * Turns the object to face its target, skipping the work while both positions and the arrow's own
 * rotations match those of the last turn.
 */
#include "gameplay/ambient/arrow1.h"

#include "platform/engine/transform.h"

namespace pitlane {

void arrow1::update() {
  if (!target) return;
  Transform& t = transform();
  const Vec3 from = t.position();
  const Vec3 to = target->transform().position();
  if (faced_ && from == faced_from_ && to == faced_to_ && t.local_rotation() == faced_local_ &&
      t.rotation() == faced_world_) {
    return;
  }
  t.look_at(to, Vec3::up());
  faced_ = true;
  faced_from_ = from;
  faced_to_ = to;
  // Read back after look_at, so the next frame compares against the rotation really stored.
  faced_local_ = t.local_rotation();
  faced_world_ = t.rotation();
}

}  // namespace pitlane
