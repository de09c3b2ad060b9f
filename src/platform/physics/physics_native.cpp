#include "platform/physics/physics_native.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

btDiscreteDynamicsWorld& PhysicsNative::world(const PhysicsWorld& physics) {
  return *static_cast<btDiscreteDynamicsWorld*>(physics.native_world());
}

btRigidBody* PhysicsNative::find_body(const PhysicsWorld& physics, const Rigidbody& rb) {
  return static_cast<btRigidBody*>(physics.find_native_body(rb));
}

Collider* PhysicsNative::collider_of(const PhysicsWorld& physics, const btCollisionObject* object) {
  return physics.collider_of_native(object);
}

btRigidBody* PhysicsNative::body(const Rigidbody& rb) { return static_cast<btRigidBody*>(rb.native_body()); }

namespace {
constexpr btScalar kLongRay = 2;  // metres
}  // namespace

void PhysicsNative::ray_test(PhysicsWorld& physics, NearbyObjects& near, const btVector3& from, const btVector3& to,
                             void* callback) {
  auto& cb = *static_cast<btCollisionWorld::RayResultCallback*>(callback);
  btVector3 lo = from;
  btVector3 hi = from;
  lo.setMin(to);
  hi.setMax(to);
  const PhysicsWorld::Candidates found = physics.candidates(near, {lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()});
  // The world's test walks its bounds tree and tests an object only where the ray itself (not
  // only its box) crosses the object's leaf in that tree; the per-object test can report a hit a
  // hair outside an object's bounds (at a box's edge), so the same cut is made here, with the
  // numbers the world's test uses.
  btVector3 dir = to - from;
  dir.normalize();
  const btVector3 inverse(dir.x() == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir.x(),
                          dir.y() == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir.y(),
                          dir.z() == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir.z());
  const unsigned int signs[3] = {inverse.x() < 0 ? 1u : 0u, inverse.y() < 0 ? 1u : 0u, inverse.z() < 0 ? 1u : 0u};
  const btScalar lambda_max = dir.dot(to - from);
  btTransform from_pose;
  from_pose.setIdentity();
  from_pose.setOrigin(from);
  btTransform to_pose;
  to_pose.setIdentity();
  to_pose.setOrigin(to);
  for (const std::vector<void*>* list : {found.near, found.moving}) {
    for (void* p : *list) {
      // As the world's test: nothing is nearer than a hit at the start.
      if (cb.m_closestHitFraction == btScalar(0)) return;
      auto* o = static_cast<btCollisionObject*>(p);
      auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
      if (proxy == nullptr || proxy->leaf == nullptr) continue;
      const btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
      btScalar t = 1;
      if (!btRayAabb2(from, inverse, signs, bounds, t, 0, lambda_max)) continue;
      if (!cb.needsCollision(proxy)) continue;
      // A camera's line of sight over the road mostly passes high over the ground; a short ray
      // (a wheel's) is cast at the ground it nearly always meets, and is not worth the look.
      if (lambda_max > kLongRay && passes_over_ground(*o, from, to)) continue;
      if (PhysicsNative::ray_test_ground(*o, from, to, &cb)) continue;
      btCollisionWorld::rayTestSingle(from_pose, to_pose, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    }
  }
}

}  // namespace pitlane
