#pragma once
// ParkedSet: the bodies the physics world has parked, and what their components looked like
// when they were parked.
//
// A body that has slept for a while takes no part in the world's per-step work until something
// could move it. Most such things reach the world by themselves (a contact, a body coming near,
// a velocity or force set through Rigidbody); what does not is a field written straight into a
// Rigidbody or a Collider, or a transform moved. A refresh asks this set which parked bodies no
// longer match their snapshot, and reads one compact record per collider to answer: the
// components' memory is fetched a few records ahead, so a thousand parked crates cost about as
// many cache lines as they have components.

#include <cstddef>
#include <vector>

#include "platform/physics/collider.h"

namespace pitlane {

class Rigidbody;
class Transform;

class ParkedSet {
 public:
  // Parks `body` with its colliders (at least one), all on the body's own object.
  void add(const Rigidbody& body, const std::vector<const Collider*>& parts);
  void remove(std::vector<const Rigidbody*> bodies);
  [[nodiscard]] bool contains(const Rigidbody& body) const;
  [[nodiscard]] std::size_t size() const { return bodies_; }
  [[nodiscard]] bool empty() const { return bodies_ == 0; }

  // Appends to `out` every parked body whose fields, or whose colliders' fields, differ from
  // the snapshot; with `transforms`, also those whose transform moved, scaled or changed
  // parent. Each body once, in the order they were parked.
  void changed(bool transforms, std::vector<const Rigidbody*>& out) const;

 private:
  // What a step reads: the fields, one record per collider, packed.
  struct Record {
    const Rigidbody* body;
    const Collider* part;
    // The body's fields (in its first record only).
    float mass;
    float drag;
    float angular_drag;
    bool first;
    bool kinematic;
    bool gravity;
    // The collider's.
    bool trigger;
    Vec3 center;
    ColliderShape shape;
  };
  // What only a moved transform makes worth reading, beside each record.
  struct Pose {
    const Transform* transform;
    const Transform* parent;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  [[nodiscard]] static bool fields_differ(const Record& r);
  [[nodiscard]] static bool pose_differs(const Pose& p);

  std::vector<Record> records_;
  std::vector<Pose> poses_;  // poses_[i] belongs to records_[i]
  std::size_t bodies_ = 0;
};

}  // namespace pitlane
