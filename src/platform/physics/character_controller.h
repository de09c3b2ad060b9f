#pragma once
// CharacterController: a walking character's capsule, moved only by move(). It collides and
// slides along what it touches (it never passes through non-trigger colliders), counts as a
// moving party for trigger contacts, and dynamic bodies bump into it.

#include "platform/physics/collider.h"

namespace pitlane {

class CharacterController : public Collider {
 public:
  ColliderField<float> radius = 0.5f;
  ColliderField<float> height = 2.0f;  // total height, caps included
  // Surfaces steeper than this (degrees from horizontal) block like walls and do not ground.
  float slope_limit = 45.0f;
  // A thin gap kept between the capsule and what it touches, so sweeps start outside.
  float skin_width = 0.02f;

  // Moves by `displacement` (world units, not scaled by time), sliding along obstacles.
  // Updates is_grounded.
  void move(Vec3 displacement);
  // Whether the last move ended standing on a walkable surface.
  [[nodiscard]] bool is_grounded() const { return grounded_; }
  // The velocity of the last move (its displacement over the current delta time).
  [[nodiscard]] Vec3 velocity() const { return velocity_; }

  [[nodiscard]] ColliderShape shape() const override {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
  }

 private:
  bool grounded_ = false;
  Vec3 velocity_{};
};

}  // namespace pitlane
