#pragma once
// HeightfieldCollider: static ground shaped by a HeightGrid (hills, valleys, the level's open
// ground). The grid's corner sample sits at the object's origin plus `center`, and the grid
// spreads along the object's +x and +z; heights are along its +y. The grid is shared, not
// copied, and must not change once handed over: give the collider a new grid instead.
// A heightfield is for ground that stays put: under a Rigidbody it takes no part.

#include <memory>

#include "platform/physics/collider.h"
#include "platform/physics/height_grid.h"

namespace pitlane {

class HeightfieldCollider : public Collider {
 public:
  ColliderField<std::shared_ptr<const HeightGrid>> grid;

  [[nodiscard]] ColliderShape shape() const override {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Heightfield;
    s.heights = grid;
    return s;
  }
};

}  // namespace pitlane
