/*
 * Keeps a snapshot of the settings and local poses of bodies and their colliders, and reports the
 * bodies whose live values no longer match it. Each collider gets a record and a pose at the same
 * index of two parallel arrays, which add and remove must keep in step. Records hold plain
 * pointers that are followed on comparison, so a body has to be removed before it or its colliders
 * are destroyed.
 */
#include "platform/physics/parked_set.h"

#include <algorithm>

#include "platform/engine/transform.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

void ParkedSet::add(const Rigidbody& body, const std::vector<const Collider*>& parts) {
  const Transform& t = body.transform();
  bool first = true;
  for (const Collider* part : parts) {
    // Only a body's first record is marked first, so its own fields are compared once and remove
    // lowers the body count once.
    records_.push_back(Record{&body, part, body.mass, body.drag, body.angular_drag, first, body.is_kinematic,
                              body.use_gravity, part->is_trigger, part->center, part->shape()});
    poses_.push_back(Pose{&t, t.parent(), t.local_position(), t.local_rotation(), t.local_scale()});
    first = false;
  }
  // A body without parts leaves no record, so it is not counted and contains does not find it.
  if (!parts.empty()) ++bodies_;
}

void ParkedSet::remove(std::vector<const Rigidbody*> bodies) {
  if (bodies.empty()) return;
  // One pass for the lot: a blast can wake a thousand crates at once.
  std::sort(bodies.begin(), bodies.end());
  // Survivors slide down in order, which keeps a body's records adjacent as changed needs. With
  // records A, A, B, C and B removed, C moves from index 3 to 2 and both arrays shrink to 3.
  std::size_t keep = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (std::binary_search(bodies.begin(), bodies.end(), records_[i].body)) {
      if (records_[i].first) --bodies_;
      continue;
    }
    if (keep != i) {
      records_[keep] = std::move(records_[i]);
      poses_[keep] = poses_[i];
    }
    ++keep;
  }
  records_.resize(keep);
  poses_.resize(keep);
}

bool ParkedSet::contains(const Rigidbody& body) const {
  return std::any_of(records_.begin(), records_.end(), [&body](const Record& r) { return r.body == &body; });
}

bool ParkedSet::fields_differ(const Record& r) {
  const Rigidbody& b = *r.body;
  if (r.first && (b.mass != r.mass || b.drag != r.drag || b.angular_drag != r.angular_drag ||
                  b.is_kinematic != r.kinematic || b.use_gravity != r.gravity)) {
    return true;
  }
  const Collider& c = *r.part;
  return c.is_trigger != r.trigger || !(c.center == r.center) || !(c.shape() == r.shape);
}

bool ParkedSet::pose_differs(const Pose& p) {
  const Transform& t = *p.transform;
  // The parent is compared too, since the same local values under another parent can mean a
  // different place in the world.
  return t.parent() != p.parent || !(t.local_position() == p.position) || !(t.local_rotation() == p.rotation) ||
         !(t.local_scale() == p.scale);
}

// Appends to `out` without clearing it and leaves the snapshot as it was, so a differing body is
// reported again on the next call unless it is removed or its values return.
void ParkedSet::changed(bool transforms, std::vector<const Rigidbody*>& out) const {
  // Far enough ahead for the fetches to overlap, near enough to stay in the cache.
  constexpr std::size_t kAhead = 12;
  const std::size_t n = records_.size();
  const Rigidbody* last = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const Record& ahead = records_[i + kAhead];
      __builtin_prefetch(&ahead.body->mass);
      __builtin_prefetch(&ahead.part->center);
      if (transforms) __builtin_prefetch(poses_[i + kAhead].transform);
    }
    const Record& r = records_[i];
    if (r.body == last) continue;  // already reported
    if (fields_differ(r) || (transforms && pose_differs(poses_[i]))) {
      out.push_back(r.body);
      last = r.body;
    }
  }
}

}  // namespace pitlane
