#include "platform/vehicle/car_recovery.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/image.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/drivable_area.h"
#include "platform/vehicle/respawn_point.h"

namespace pitlane {

namespace {

float heading_of(const Transform& t) {
  const Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * kRadToDeg;
}

}  // namespace

void CarRecovery::remember(const Transform& point) {
  respawn_position_ = point.position();
  respawn_heading_ = heading_of(point);
  placed_ = true;
}

void CarRecovery::on_trigger_enter(Collider& other) {
  if (other.game_object().get_component<RespawnPoint>() != nullptr) remember(other.transform());
}

void CarRecovery::fixed_update() {
  // The spawn is taken at the first step, once the level has put the car at its start.
  if (!placed_) remember(transform());
  const Vec3 at = transform().position();
  if (area && !area->contains(at)) {
    reset_now();
    return;
  }
  // On its side or roof: the car's up points sideways or down.
  if (transform().up().y < 0.3f) {
    overturned_for_ += runtime().time().fixed_delta_time;
    if (overturned_for_ >= upside_down_seconds) reset_now();
  } else {
    overturned_for_ = 0;
  }
}

void CarRecovery::reset_now() {
  if (!placed_) remember(transform());
  Vec3 to = respawn_position_;
  // Down onto whatever ground lies under the point, so a gate's centre high above the road or
  // a hill under the spawn both put the wheels just above it.
  RaycastHit hit;
  if (runtime().module<PhysicsWorld>().raycast(to + Vec3{0, 5, 0}, {0, -1, 0}, 60, &hit) && hit.collider != nullptr &&
      &hit.collider->game_object() != &game_object()) {
    to.y = hit.point.y + ride_height;
  }
  transform().set_position(to);
  transform().set_rotation(Quat::euler(0, respawn_heading_, 0));
  if (auto* car = game_object().get_component<CarController>()) {
    car->stop();
  }
  overturned_for_ = 0;
  ++resets_;
  fade_left_ = fade_seconds;
  if (Image* f = fade.get()) {
    f->color.a = 1;
    f->game_object().set_active(true);
  }
  runtime().log().info("CarRecovery: " + game_object().name() + " put back on the road");
}

void CarRecovery::update() {
  if (fade_left_ <= 0) return;
  fade_left_ = std::max(fade_left_ - runtime().time().unscaled_delta_time, 0.0f);
  if (Image* f = fade.get()) {
    f->color.a = fade_seconds > 0 ? fade_left_ / fade_seconds : 0;
    if (fade_left_ <= 0) f->game_object().set_active(false);
  }
}

}  // namespace pitlane
