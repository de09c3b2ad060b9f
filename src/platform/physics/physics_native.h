#pragma once
// The Bullet objects behind the physics module, for the .cpp files of other engine packages
// (the vehicle builds its raycast vehicle on them). Never included by a game folder or a header:
// the layering test holds that line.

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btVector3;

namespace pitlane {

class Collider;
class NearbyObjects;
class PhysicsWorld;
class Rigidbody;

struct PhysicsNative {
  static btDiscreteDynamicsWorld& world(const PhysicsWorld& physics);
  // The body of `rb` without a refresh: nullptr until the physics step has built it. Both this
  // and body() put a parked body (one resting long enough to leave the step) back first.
  static btRigidBody* find_body(const PhysicsWorld& physics, const Rigidbody& rb);
  // The body of `rb`, built now if it is enabled in the world; nullptr while it is not. Valid
  // until the Rigidbody is disabled or destroyed.
  static btRigidBody* body(const Rigidbody& rb);
  // The collider behind a collision object of `physics` (what a wheel ray hit), or nullptr.
  static Collider* collider_of(const PhysicsWorld& physics, const btCollisionObject* object);
  // btCollisionWorld::rayTest(from, to, *callback) over what `near` holds and what moves: each
  // object the ray's bounds meet is offered to callback->needsCollision and tested with
  // btCollisionWorld::rayTestSingle, as the world's own test does, so the hit is the same.
  // `callback` is a btCollisionWorld::RayResultCallback (a nested type, which this header
  // cannot name).
  static void ray_test(PhysicsWorld& physics, NearbyObjects& near, const btVector3& from, const btVector3& to,
                       void* callback);
  // Whether `object` is generated ground (a heightfield) that the segment from..to passes
  // clear above: then no ray along it can meet the object, and the test is left out.
  static bool passes_over_ground(const btCollisionObject& object, const btVector3& from, const btVector3& to);
  // btCollisionWorld::rayTestSingle of generated ground (a heightfield) along from..to, done
  // without Bullet where the segment stays over one cell of its grid, with the very same result.
  // False when `object` is no such ground or the segment is not such a one: nothing was done.
  static bool ray_test_ground(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                              void* callback);
};

}  // namespace pitlane
