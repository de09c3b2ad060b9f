#pragma once
// Transform: local position, rotation and scale of a game object inside its parent, and the
// world values derived from them. Every GameObject owns exactly one.

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  [[nodiscard]] GameObject& game_object() const { return *owner_; }

  // Local values, relative to the parent (world values for a root).
  [[nodiscard]] Vec3 local_position() const { return local_position_; }
  void set_local_position(Vec3 p) {
    local_position_ = p;
    changed();
  }
  [[nodiscard]] Quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(Quat q) {
    local_rotation_ = q.normalized();
    changed();
  }
  [[nodiscard]] Vec3 local_scale() const { return local_scale_; }
  void set_local_scale(Vec3 s) {
    local_scale_ = s;
    changed();
  }
  [[nodiscard]] Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
  void set_local_euler_angles(Vec3 deg) { set_local_rotation(Quat::euler(deg)); }

  // World values.
  [[nodiscard]] Vec3 position() const;
  void set_position(Vec3 world);
  [[nodiscard]] Quat rotation() const;
  void set_rotation(Quat world);
  [[nodiscard]] Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_euler_angles(Vec3 deg) { set_rotation(Quat::euler(deg)); }
  [[nodiscard]] Vec3 lossy_scale() const;

  [[nodiscard]] Vec3 forward() const { return rotation() * Vec3::forward(); }
  [[nodiscard]] Vec3 right() const { return rotation() * Vec3::right(); }
  [[nodiscard]] Vec3 up() const { return rotation() * Vec3::up(); }

  [[nodiscard]] Vec3 transform_point(Vec3 local) const;
  [[nodiscard]] Vec3 inverse_transform_point(Vec3 world) const;

  // Moves by `delta` in world space (self_space = false) or along the local axes.
  void translate(Vec3 delta, bool self_space = true);
  // Rotates by Euler angles in degrees, about local axes (self_space) or world axes.
  void rotate(Vec3 euler_deg, bool self_space = true);
  void look_at(Vec3 world_target, Vec3 up = Vec3::up());

  // Hierarchy. keep_world keeps the world position and rotation across the change.
  [[nodiscard]] Transform* parent() const { return parent_; }
  void set_parent(Transform* parent, bool keep_world = true);
  [[nodiscard]] const std::vector<Transform*>& children() const { return children_; }
  [[nodiscard]] std::size_t child_count() const { return children_.size(); }
  [[nodiscard]] Transform& child(std::size_t i) const { return *children_.at(i); }
  [[nodiscard]] Transform& root();
  [[nodiscard]] bool is_child_of(const Transform& other) const;
  // First direct child whose object has this name, or nullptr.
  [[nodiscard]] Transform* find(std::string_view name) const;
  [[nodiscard]] std::size_t sibling_index() const;

  // The physics world watches the transforms its colliders and bodies hang from. Any change to
  // a watched one (local values or parent) moves watched_changes() on, so the world can tell
  // with one comparison that nothing it depends on moved, instead of re-reading every chain.
  void watch() { watched_ = true; }
  [[nodiscard]] static std::uint64_t watched_changes() { return watched_change_count.load(std::memory_order_relaxed); }

 private:
  friend class Runtime;
  void changed() {
    if (watched_) watched_change_count.fetch_add(1, std::memory_order_relaxed);
    forget_world();
  }
  // The world values are read many times a frame for every change: they are kept once worked
  // out, until this transform or an ancestor changes. A kept child implies a kept parent (the
  // child's values were worked out from the parent's), so forgetting stops where nothing is kept.
  void forget_world() {
    if (!world_known_) return;
    world_known_ = false;
    for (Transform* c : children_) c->forget_world();
  }
  void work_out_world() const;
  static inline std::atomic<std::uint64_t> watched_change_count{0};
  bool watched_ = false;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  mutable bool world_known_ = false;
  mutable Vec3 world_position_{};
  mutable Quat world_rotation_{};
  mutable Vec3 world_scale_{1, 1, 1};
};

}  // namespace pitlane
