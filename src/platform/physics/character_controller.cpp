#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/physics_world.h"

namespace pitlane {

// Collide and slide: sweep the capsule along what is left of the displacement, stop a skin's
// width short of the first obstacle, and continue along the obstacle's surface with the
// remainder. A few rounds settle corners; anything still left is dropped rather than pushed
// into geometry.
void CharacterController::move(Vec3 displacement) {
  auto& world = runtime().module<PhysicsWorld>();
  world.refresh();
  Transform& t = transform();
  const Vec3 s = t.lossy_scale();
  const float r = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
  const float h = std::fabs(height) * std::fabs(s.y);
  const Vec3 offset = t.rotation() * scale(center, s);
  const Vec3 start = t.position() + offset;
  const float walkable = std::cos(std::clamp(slope_limit, 0.0f, 90.0f) * kDegToRad);
  const float skin = std::max(skin_width, 1e-4f);

  Vec3 at = start;
  Vec3 remaining = displacement;
  bool grounded = false;
  for (int round = 0; round < 4; ++round) {
    const float length = remaining.length();
    if (length < 1e-6f) break;
    const Vec3 dir = remaining / length;
    RaycastHit hit;
    if (!world.sweep_capsule(at, at + remaining, r, h, this, &hit)) {
      at += remaining;
      break;
    }
    // Back off so that the gap along the surface normal is one skin width.
    const float facing = std::max(-dot(dir, hit.normal), 0.05f);
    const float travel = std::clamp(hit.distance - skin / facing, 0.0f, length);
    at += dir * travel;
    const bool floor = hit.normal.y >= walkable;
    if (floor) grounded = true;
    remaining = dir * (length - travel);
    remaining -= hit.normal * dot(remaining, hit.normal);
    // Sliding along a slope too steep to walk must not carry the character up it.
    if (!floor && remaining.y > 0 && displacement.y <= 0) remaining.y = 0;
  }
  // Standing still (or walking) on the ground still counts as touching it below.
  if (!grounded && displacement.y <= 0) {
    RaycastHit below;
    const Vec3 probe{0, -(2 * skin + 0.01f), 0};
    if (world.sweep_capsule(at, at + probe, r, h, this, &below) && below.normal.y >= walkable) grounded = true;
  }
  grounded_ = grounded;
  const float dt = runtime().time().delta_time;
  velocity_ = dt > 0 ? (at - start) / dt : Vec3{};
  t.set_position(at - offset);
}

}  // namespace pitlane
