/*
 * Answers trigger contacts with bursts of pieces: a gate when a car enters it, a damage sensor
 * when it meets something that is not part of a car, which also shakes the chase camera.
 */
#include "content/course_feedback.h"

#include "content/burst.h"
#include "content/chase_camera.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"

namespace pitlane {

namespace {

// Climbs the parents, since a collider on a child of the car need not carry the tag itself.
bool is_a_car(const Collider& c) {
  for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
    if (t->game_object().compare_tag("Car")) return true;
  }
  return false;
}

}  // namespace

void GateCelebration::on_trigger_enter(Collider& other) {
  if (!other.game_object().compare_tag("Car")) return;
  BurstLook look;
  look.pieces = 18;
  look.speed = 7;
  look.up = 7;
  look.gravity = -9;
  look.size = 0.35f;
  look.lifetime = 1.1f;
  look.color = color;
  look.color_end = {1, 1, 1, 1};
  // The count changes the seed each time: 990 for the first burst, 1967 for the second.
  Burst::spawn(runtime(), "GateBurst", transform().position() + Vec3{0, 2.5f, 0}, look,
               static_cast<unsigned>(++bursts_) * 977u + 13u);
}

void HitFeedback::on_trigger_enter(Collider& other) {
  // The sensor meets only what counts as a hit; its own car is not one.
  if (is_a_car(other)) return;
  BurstLook look;
  look.pieces = 14;
  look.speed = 9;
  look.up = 3;
  look.gravity = -20;
  look.size = 0.12f;
  look.lifetime = 0.45f;
  look.color = {1, 0.95f, 0.6f, 1};
  look.color_end = {1, 0.35f, 0.05f, 1};
  // Halfway between the two objects' origins, not the contact point, and raised by 0.6.
  const Vec3 at = (transform().position() + other.transform().position()) * 0.5f + Vec3{0, 0.6f, 0};
  Burst::spawn(runtime(), "Sparks", at, look, static_cast<unsigned>(++hits_) * 7919u + 3u);
  if (auto* camera = runtime().find_object_of_type<ChaseCamera>()) camera->shake(kShake);
}

}  // namespace pitlane
