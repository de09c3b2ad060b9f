#pragma once
// SphereCollider: a sphere around `center`; the largest axis of the object's scale scales it.

#include "platform/physics/collider.h"

namespace pitlane {

class SphereCollider : public Collider {
 public:
  ColliderField<float> radius = 0.5f;

  [[nodiscard]] ColliderShape shape() const override {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.radius = radius;
    return s;
  }
};

}  // namespace pitlane
