#include "content/chase_camera.h"

#include <algorithm>

#include "platform/engine/runtime.h"

namespace pitlane {

void ChaseCamera::late_update() {
  GameObject* car = car_.get();
  if (car == nullptr || !car->active_in_hierarchy()) {
    car = runtime().find_with_tag("Car");
    car_ = car;
    if (car == nullptr) return;
  }
  const Transform& t = car->transform();
  Vec3 back = t.rotation() * Vec3::forward();
  back.y = 0;
  const Vec3 wanted = t.position() - back.normalized() * distance + Vec3::up() * height;
  // Unscaled: the camera still settles while the game is paused or slowed down.
  const float k = placed_ ? std::clamp(stiffness * runtime().time().unscaled_delta_time, 0.0f, 1.0f) : 1.0f;
  transform().set_position(transform().position() + (wanted - transform().position()) * k);
  transform().look_at(t.position() + Vec3::up() * 1.0f);
  placed_ = true;
}

}  // namespace pitlane
