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

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

struct HeightGrid;
class PhysicsWorld;
class Rigidbody;

// Moves on at every write to a collider field (below) of any collider in the process. The
// physics world reads its colliders again only after this or a watched transform changed, so a
// step or a query in a world where nothing changed reads no collider at all.
inline std::atomic<std::uint64_t> collider_field_writes{0};
[[nodiscard]] inline std::uint64_t collider_field_changes() {
  return collider_field_writes.load(std::memory_order_relaxed);
}

// A collider field: reads and plain assignment work as on the value itself, and every write is
// counted. To change a part (one edge of a box), assign a whole new value.
template <class T>
class ColliderField {
 public:
  ColliderField() = default;
  ColliderField(T v) : value_(std::move(v)) {}  // NOLINT(google-explicit-constructor): reads as a T
  ColliderField(const ColliderField&) = default;
  ColliderField(ColliderField&&) noexcept = default;
  ColliderField& operator=(const ColliderField& o) { return *this = o.value_; }
  ColliderField& operator=(ColliderField&& o) noexcept { return *this = std::move(o.value_); }
  ColliderField& operator=(T v) {
    value_ = std::move(v);
    collider_field_writes.fetch_add(1, std::memory_order_relaxed);
    return *this;
  }
  ~ColliderField() = default;
  operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] const T& value() const { return value_; }

 private:
  T value_{};
};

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
  ColliderField<bool> is_trigger = false;
  // Offset of the shape from the object's origin, in the object's local space.
  ColliderField<Vec3> center;

  [[nodiscard]] virtual ColliderShape shape() const = 0;

  // The enabled Rigidbody this collider moves with (on its object or a parent), or nullptr.
  [[nodiscard]] Rigidbody* attached_rigidbody() const;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace pitlane
