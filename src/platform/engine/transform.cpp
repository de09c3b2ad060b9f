/*
 * Derives world position, rotation and scale from the local values up the parent chain, and turns
 * world-space changes back into local ones. Only local values are authoritative: the world getters
 * work theirs out on first use and keep them until changed() forgets them here and in the
 * descendants. Every setter therefore ends in changed(), directly or through another setter, and
 * set_parent also keeps both sides of the parent and child links in step.
 */
#include "platform/engine/transform.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "platform/engine/game_object.h"

namespace pitlane {

void Transform::work_out_world() const {
  if (parent_ == nullptr) {
    world_position_ = local_position_;
    world_rotation_ = local_rotation_;
    world_scale_ = local_scale_;
  } else {
    // These getters fill the parent's kept values first, which upholds the rule forget_world()
    // relies on: a transform with kept values has a parent with kept values.
    const Vec3 parent_position = parent_->position();
    const Quat parent_rotation = parent_->rotation();
    const Vec3 parent_scale = parent_->lossy_scale();
    world_position_ = parent_position + parent_rotation * scale(parent_scale, local_position_);
    world_rotation_ = (parent_rotation * local_rotation_).normalized();
    world_scale_ = scale(parent_scale, local_scale_);
  }
  world_known_ = true;
}

Vec3 Transform::position() const {
  if (!world_known_) work_out_world();
  return world_position_;
}

void Transform::set_position(Vec3 world) {
  local_position_ = parent_ == nullptr ? world : parent_->inverse_transform_point(world);
  changed();
}

Quat Transform::rotation() const {
  if (!world_known_) work_out_world();
  return world_rotation_;
}

void Transform::set_rotation(Quat world) {
  // World rotation is parent * local, so the parent's inverse goes on the left to undo it.
  local_rotation_ = parent_ == nullptr ? world.normalized() : (parent_->rotation().inverse() * world).normalized();
  changed();
}

Vec3 Transform::lossy_scale() const {
  if (!world_known_) work_out_world();
  return world_scale_;
}

Vec3 Transform::transform_point(Vec3 local) const { return position() + rotation() * scale(lossy_scale(), local); }

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  const Vec3 s = lossy_scale();
  const Vec3 r = rotation().inverse() * (world - position());
  // An axis scaled to zero has no inverse and gives 0 instead of infinity or NaN. Otherwise, with
  // an unrotated parent at x = 10 and scale 2, world x = 16 gives (16 - 10) / 2 = 3.
  auto safe = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safe(r.x, s.x), safe(r.y, s.y), safe(r.z, s.z)};
}

void Transform::translate(Vec3 delta, bool self_space) {
  set_position(position() + (self_space ? rotation() * delta : delta));
}

void Transform::rotate(Vec3 euler_deg, bool self_space) {
  const Quat q = Quat::euler(euler_deg);
  if (self_space) {
    set_local_rotation(local_rotation_ * q);
  } else {
    set_rotation(q * rotation());
  }
}

void Transform::look_at(Vec3 world_target, Vec3 up) {
  const Vec3 dir = world_target - position();
  // A target within about a millionth of a unit gives no usable direction, so the rotation stays.
  if (dir.sqr_length() < 1e-12f) return;
  set_rotation(Quat::look_rotation(dir, up));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
  if (parent == parent_) return;
  assert((parent == nullptr || !parent->is_child_of(*this)) && "a transform cannot be its own ancestor");
  // Read before the links change, while they still follow the old parent. Scale is not carried
  // over: the local scale stays, so the world scale may differ under the new parent.
  const Vec3 world_pos = position();
  const Quat world_rot = rotation();
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  // Drops world values worked out under the old parent, even when keep_world is false and no
  // setter follows.
  changed();
  if (parent_ != nullptr) parent_->children_.push_back(this);
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
  }
  owner_->on_parent_changed();
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return *t;
}

// Counts a transform as its own child, so set_parent's assert also rejects parenting to itself.
bool Transform::is_child_of(const Transform& other) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

Transform* Transform::find(std::string_view name) const {
  for (Transform* c : children_) {
    if (c->game_object().name() == name) return c;
  }
  return nullptr;
}

std::size_t Transform::sibling_index() const {
  if (parent_ == nullptr) return 0;
  const auto& s = parent_->children_;
  return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace pitlane
