/*
 * Steers a character towards its target in each physics step, and ends the chase for good once
 * isNear is set. start looks up the controller and loops Idle; fixed_update then measures the
 * distance, turns, moves and starts the matching clip through play.
 */
#include "gameplay/ambient/player_follower.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/physics/character_controller.h"
#include "platform/render/animation.h"

namespace pitlane {

namespace {

// Spherical interpolation along the shorter arc.
Quat slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) {
    // A quaternion and its negative are the same rotation, so flipping one picks the shorter arc.
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa = 1 - t;
  float wb = t;
  // For nearly equal rotations the sine approaches 0 and the division breaks down, so the linear
  // weights stay.
  if (d < 0.9995f) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quat{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w}.normalized();
}

}  // namespace

void PlayerFollower::start() {
  controller = game_object().get_component<CharacterController>();
  play(Idle, true);
}

void PlayerFollower::play(const std::shared_ptr<const AnimationClip>& clip, bool loop) {
  auto* animation = game_object().get_component<Animation>();
  if (animation == nullptr) return;
  animation->clip = clip;
  animation->wrap_mode = loop ? WrapMode::Loop : WrapMode::Once;
  animation->play();
}

void PlayerFollower::fixed_update() {
  if (!targetPlayer) return;
  Runtime& rt = runtime();
  const float dt = rt.time().delta_time;  // the fixed step
  const Vec3 own = transform().position();
  const Vec3 target = targetPlayer->transform().position();
  const float d = distance(own, target);
  rt.log().info(fmt::format("Distance: {}", d));

  // With followRange 20, a distance of 4 still follows, while exactly 3 goes to the branch below
  // and stops.
  if (d <= static_cast<float>(followRange) && d > 3 && !isNear) {
    Vec3 look = target - own;
    look.y = 0;
    if (look.sqr_length() > 0) {
      // A step of 0.02 s gives 0.2, a fifth of the remaining turn.
      float t = 10 * dt;
      if (t > 1) t = 1;
      transform().set_rotation(slerp(transform().rotation(), Quat::look_rotation(look), t));
    }
    rt.log().info("InSide Outer IF");
    if (controller && controller->is_grounded()) {
      rt.log().info("Inside Inner IF");
      // Replaces the whole velocity, including built-up fall speed; in the air the last velocity
      // carries on and gravity adds to it.
      moveDirection = transform().rotation() * Vec3{0, 0, 10} * maxForwardSpeed;
    }
    moveDirection.y -= gravity * dt;
    if (controller) controller->move(moveDirection * dt);
    play(Walk, false);
  } else if (d <= 5) {
    isNear = true;
    play(Idle, false);
  }
}

}  // namespace pitlane
