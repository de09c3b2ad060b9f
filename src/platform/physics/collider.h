#pragma once
// Collider: the shape of an object in the physics world. Without a Rigidbody on the object (or
// on a parent) a collider is static: it stays where its transform is and follows the transform
// when code moves it. With one, it becomes part of that body. A trigger collider takes no part
// in collisions; it reports other colliders that begin to touch it through on_trigger_enter on
// the components of both objects, after the physics step in which the contact began.
//
// Fields may be set at any time; the world picks up changes at the next physics step.
// The collider enters the world when it is enabled on an active object and leaves it at once
// when it is disabled, its object is deactivated, or it is destroyed.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

struct HeightGrid;
class PhysicsWorld;
class Rigidbody;

// Bullet-free description of a collider's shape, in the collider's own (unscaled) units.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Heightfield };
  Kind kind = Kind::Box;
  Vec3 size{1, 1, 1};                         // Box: full edge lengths
  float radius = 0.5f;                        // Sphere, Capsule
  float height = 2.0f;                        // Capsule: total height along the local Y axis, caps included
  std::shared_ptr<const HeightGrid> heights;  // Heightfield: the same grid is the same shape
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
 public:
  bool is_trigger = false;
  // Offset of the shape from the object's origin, in the object's local space.
  Vec3 center{};

  [[nodiscard]] virtual ColliderShape shape() const = 0;

  // The enabled Rigidbody this collider moves with (on its object or a parent), or nullptr.
  [[nodiscard]] Rigidbody* attached_rigidbody() const;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace pitlane
