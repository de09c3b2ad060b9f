/*
 * Enters a collider into the PhysicsWorld while it is enabled, and finds the body it moves with by
 * walking up the transform parents.
 */
#include "platform/physics/collider.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

Rigidbody* Collider::attached_rigidbody() const {
  const PhysicsWorld* world = runtime().find_service<PhysicsWorld>();
  if (world == nullptr) return nullptr;
  for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
    for (const auto& c : t->game_object().components()) {
      auto* rb = dynamic_cast<Rigidbody*>(c.get());
      // A Rigidbody the world does not hold is passed over and the climb goes on, so a registered
      // one further up can still be found.
      if (rb != nullptr && world->has_rigidbody(*rb)) return rb;
    }
  }
  return nullptr;
}

void Collider::on_enable() { runtime().module<PhysicsWorld>().add_collider(*this); }

void Collider::on_disable() {
  // Looked up with a null check, so disabling a collider when there is no world does nothing.
  if (auto* world = runtime().find_service<PhysicsWorld>()) world->remove_collider(*this);
}

}  // namespace pitlane
