#pragma once
// Rigidbody: makes its object move under physics. Every non-trigger collider on the object and
// on its children (down to the next Rigidbody) becomes part of the body. A Rigidbody may be
// added at run time to an object that has only colliders: from the next physics step on, those
// colliders move with it.
//
// The body's pose is written to the transform after every physics step. Moving the transform
// from code teleports the body (its velocity is kept). A kinematic body is not moved by
// physics; it follows its transform and pushes dynamic bodies out of its way.
//
// Fields may be changed at any time; they take effect at the next physics step.
//
// A body that has slept for a while alone on scenery is parked by the world (see
// PhysicsWorld::set_parking): it leaves the step's work until anything could move it (a body or
// character coming near, scenery changing under it, a velocity, impulse, force or wake_up(), a
// field of it or of its colliders set, its transform moved), and then wakes as a sleeping body
// would.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

class Rigidbody : public Component {
 public:
  float mass = 1.0f;  // kilograms; values at or below 0 count as a very light body
  // Linear drag: each physics step the velocity is divided by (1 + drag * step), so 0 keeps
  // the velocity and larger values slow the body faster.
  float drag = 0.0f;
  float angular_drag = 0.05f;  // the same rule for the angular velocity
  bool is_kinematic = false;
  bool use_gravity = true;

  // Metres per second, world space. Before the body has joined the world (and for a disabled
  // Rigidbody) these read and write a pending value that the body starts with.
  [[nodiscard]] Vec3 velocity() const;
  void set_velocity(Vec3 v);
  [[nodiscard]] Vec3 angular_velocity() const;  // radians per second
  void set_angular_velocity(Vec3 w);

  // A force in newtons, applied during the next physics step (then cleared).
  void add_force(Vec3 force);
  // A change of momentum (newton-seconds), applied at once.
  void add_impulse(Vec3 impulse);

  [[nodiscard]] bool is_sleeping() const;
  void wake_up();

  void on_enable() override;
  void on_disable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsNative;
  // The btRigidBody behind this component (see physics_native.h).
  [[nodiscard]] void* native_body() const;
  Vec3 pending_velocity_{};
  Vec3 pending_angular_velocity_{};
  Vec3 pending_force_{};
  // The btRigidBody while the world holds one for this component (set and cleared by the
  // world), so the accessors above reach it without a lookup: a car asks several times a step.
  void* body_ = nullptr;
  bool parked_ = false;  // set and cleared by the world
  void wake_parked();
};

}  // namespace pitlane
