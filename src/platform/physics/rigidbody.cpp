/*
 * Gives components access to their Bullet body through the cached body_ pointer, which the physics
 * world sets and clears. While there is no body, velocities are read from and written to pending
 * fields instead. Calls that could move a parked body first tell the world to bring it back into
 * the step. Enabling and disabling register the component with the world and take it out again.
 */
#include "platform/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/engine/runtime.h"
#include "platform/physics/physics_world.h"

namespace pitlane {

namespace {

Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

Vec3 Rigidbody::velocity() const {
  const auto* body = static_cast<const btRigidBody*>(body_);
  return body != nullptr ? to_vec(body->getLinearVelocity()) : pending_velocity_;
}

void Rigidbody::wake_parked() {
  if (auto* world = runtime().find_service<PhysicsWorld>()) world->wake_parked(*this);
}

void Rigidbody::set_velocity(Vec3 v) {
  if (parked_) wake_parked();
  if (auto* body = static_cast<btRigidBody*>(body_)) {
    body->setLinearVelocity(to_bt(v));
    // A zero velocity does not wake a sleeping body, so code that keeps writing zero lets it rest;
    // Bullet would leave a sleeping body still despite a new velocity.
    if (v.sqr_length() > 0) body->activate(true);
  } else {
    pending_velocity_ = v;
  }
}

Vec3 Rigidbody::angular_velocity() const {
  const auto* body = static_cast<const btRigidBody*>(body_);
  return body != nullptr ? to_vec(body->getAngularVelocity()) : pending_angular_velocity_;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
  if (parked_) wake_parked();
  if (auto* body = static_cast<btRigidBody*>(body_)) {
    body->setAngularVelocity(to_bt(w));
    if (w.sqr_length() > 0) body->activate(true);
  } else {
    pending_angular_velocity_ = w;
  }
}

void Rigidbody::add_force(Vec3 force) {
  // Kept until the next step's refresh, which hands it to Bullet for that one step.
  pending_force_ += force;
  if (parked_) wake_parked();
}

void Rigidbody::add_impulse(Vec3 impulse) {
  // A kinematic body follows its transform, so the impulse is dropped, not stored.
  if (is_kinematic) return;
  if (parked_) wake_parked();
  if (auto* body = static_cast<btRigidBody*>(body_); body != nullptr && body->getInvMass() > 0) {
    body->applyCentralImpulse(to_bt(impulse));
    body->activate(true);
  } else {
    // Without a movable body the impulse becomes a velocity change: 10 newton-seconds on 2 kg adds
    // 5 m/s. The floor on mass avoids dividing by zero.
    pending_velocity_ += impulse / std::max(mass, 1e-3f);
  }
}

bool Rigidbody::is_sleeping() const {
  const auto* body = static_cast<const btRigidBody*>(body_);
  return body != nullptr && !body->isActive();
}

void Rigidbody::wake_up() {
  if (parked_) wake_parked();
  if (auto* body = static_cast<btRigidBody*>(body_)) body->activate(true);
}

void* Rigidbody::native_body() const {
  auto* world = runtime().find_service<PhysicsWorld>();
  return world != nullptr ? world->native_body(*this) : nullptr;
}

void Rigidbody::on_enable() { runtime().module<PhysicsWorld>().add_rigidbody(*this); }

void Rigidbody::on_disable() {
  if (auto* world = runtime().find_service<PhysicsWorld>()) world->remove_rigidbody(*this);
}

}  // namespace pitlane
