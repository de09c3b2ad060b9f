#include "content/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace pitlane {

namespace {

constexpr float kPivotHeight = 1.6f;  // above the car's origin: over its roof
constexpr float kStandOff = 0.4f;     // metres kept clear of what the camera is pulled in front of
constexpr float kGroundClear = 0.6f;  // the least height over the ground under the camera
constexpr float kLookDown = 120.0f;   // higher than any hill rises over a camera in it

bool hit_is_the_car(const RaycastHit& hit, const GameObject& car) {
  if (hit.collider == nullptr) return false;
  for (const Transform* t = &hit.collider->transform(); t != nullptr; t = t->parent()) {
    if (&t->game_object() == &car) return true;
  }
  return false;
}

}  // namespace

void ChaseCamera::late_update() {
  // Where the camera stands shows only in a picture; nothing of the game reads it.
  if (!runtime().presents()) return;
  GameObject* car = car_.get();
  if (car == nullptr || !car->active_in_hierarchy()) {
    car = runtime().find_with_tag("Car");
    car_ = car;
    if (car == nullptr) return;
  }
  const Transform& t = car->transform();
  Vec3 back = t.rotation() * Vec3::forward();
  back.y = 0;
  Vec3 wanted = t.position() - back.normalized() * distance + Vec3::up() * height;
  // Never inside a wall, a tree or a rail: pulled in front of what lies between it and the car.
  const Vec3 pivot = t.position() + Vec3::up() * kPivotHeight;
  const Vec3 to_camera = wanted - pivot;
  const float reach = to_camera.length();
  if (physics_ == nullptr) physics_ = &runtime().service<PhysicsWorld>();
  RaycastHit hit;
  if (reach > 0.01f && physics_->raycast(pivot, to_camera, reach, near_, &hit) && !hit_is_the_car(hit, *car)) {
    wanted = pivot + to_camera * (std::max(hit.distance - kStandOff, 0.5f) / reach);
    placed_ = false;  // straight there: easing would cross the obstacle
  }
  // Far behind (the car was put back on the road, or the level moved it): straight there, as
  // easing would sweep the camera across the hills between.
  if ((wanted - transform().position()).length() > 4 * (distance + height)) placed_ = false;
  // Unscaled: the camera still settles while the game is paused or slowed down.
  const float k = placed_ ? std::clamp(stiffness * runtime().time().unscaled_delta_time, 0.0f, 1.0f) : 1.0f;
  transform().set_position(transform().position() + (wanted - transform().position()) * k);
  // Easing from where it was can cut under a crest or a hillside the line to the car clears:
  // kept above the ground under it (or the roof it would be inside). The ray starts well above,
  // so it finds the ground's face even from under it.
  const Vec3 at = transform().position();
  const float top = std::max(at.y, pivot.y) + kLookDown;
  RaycastHit below;
  if (physics_->raycast({at.x, top, at.z}, {0, -1, 0}, top - at.y + kGroundClear, near_, &below) &&
      !hit_is_the_car(below, *car)) {
    transform().set_position({at.x, std::max(at.y, below.point.y + kGroundClear), at.z});
  }
  transform().look_at(t.position() + Vec3::up() * 1.0f);
  if (shake_ > 0.001f) {
    // A jolt that dies away: two unrelated wobbles across and up, on top of the settled place.
    const float dt = runtime().time().unscaled_delta_time;
    shake_time_ += dt;
    const Vec3 jolt = transform().right() * (std::sin(shake_time_ * 71.0f) * shake_) +
                      Vec3::up() * (std::sin(shake_time_ * 53.0f + 1.3f) * shake_ * 0.6f);
    transform().set_position(transform().position() + jolt);
    shake_ *= std::exp(-dt * 7.0f);
  } else {
    shake_ = 0;
  }
  placed_ = true;
}

}  // namespace pitlane
