#pragma once
// CapsuleCollider: a capsule standing along the object's local Y axis. `height` is the total
// height, caps included; a height below 2 * radius gives a sphere.

#include "platform/physics/collider.h"

namespace pitlane {

class CapsuleCollider : public Collider {
 public:
  ColliderField<float> radius = 0.5f;
  ColliderField<float> height = 2.0f;

  [[nodiscard]] ColliderShape shape() const override {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
  }
};

}  // namespace pitlane
