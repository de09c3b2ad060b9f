#include "platform/physics/physics_native.h"

#include <btBulletDynamicsCommon.h>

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

}  // namespace pitlane
