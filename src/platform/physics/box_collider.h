#pragma once
// BoxCollider: an axis-aligned box in the object's local space (scaled by the object's scale).

#include "platform/physics/collider.h"

namespace pitlane {

class BoxCollider : public Collider {
 public:
  ColliderField<Vec3> size = Vec3{1, 1, 1};  // full edge lengths

  [[nodiscard]] ColliderShape shape() const override {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.size = size;
    return s;
  }
};

}  // namespace pitlane
