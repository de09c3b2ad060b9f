#include "platform/physics/parked_set.h"

#include <algorithm>

#include "platform/engine/transform.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

void ParkedSet::add(const Rigidbody& body, const std::vector<const Collider*>& parts) {
  const Transform& t = body.transform();
  bool first = true;
  for (const Collider* part : parts) {
    records_.push_back(Record{&body, part, &t, first, body.mass, body.drag, body.angular_drag, body.is_kinematic,
                              body.use_gravity, part->is_trigger, part->center, part->shape(), t.parent(),
                              t.local_position(), t.local_rotation(), t.local_scale()});
    first = false;
  }
  if (!parts.empty()) ++bodies_;
}

void ParkedSet::remove(std::vector<const Rigidbody*> bodies) {
  if (bodies.empty()) return;
  // One pass for the lot: a blast can wake a thousand crates at once.
  std::sort(bodies.begin(), bodies.end());
  std::erase_if(records_, [&](const Record& r) {
    if (!std::binary_search(bodies.begin(), bodies.end(), r.body)) return false;
    if (r.first) --bodies_;
    return true;
  });
}

bool ParkedSet::contains(const Rigidbody& body) const {
  return std::any_of(records_.begin(), records_.end(), [&body](const Record& r) { return r.body == &body; });
}

bool ParkedSet::differs(const Record& r, bool transforms) {
  const Rigidbody& b = *r.body;
  if (r.first && (b.mass != r.mass || b.drag != r.drag || b.angular_drag != r.angular_drag ||
                  b.is_kinematic != r.kinematic || b.use_gravity != r.gravity)) {
    return true;
  }
  const Collider& c = *r.part;
  if (c.is_trigger != r.trigger || !(c.center == r.center) || !(c.shape() == r.shape)) return true;
  if (!transforms) return false;
  const Transform& t = *r.transform;
  return t.parent() != r.parent || !(t.local_position() == r.position) || !(t.local_rotation() == r.rotation) ||
         !(t.local_scale() == r.scale);
}

void ParkedSet::changed(bool transforms, std::vector<const Rigidbody*>& out) const {
  // Far enough ahead for the fetches to overlap, near enough to stay in the cache.
  constexpr std::size_t kAhead = 8;
  const std::size_t n = records_.size();
  const Rigidbody* last = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const Record& ahead = records_[i + kAhead];
      __builtin_prefetch(&ahead.body->mass);
      __builtin_prefetch(&ahead.part->center);
      if (transforms) __builtin_prefetch(ahead.transform);
    }
    const Record& r = records_[i];
    if (r.body == last) continue;  // already reported
    if (differs(r, transforms)) {
      out.push_back(r.body);
      last = r.body;
    }
  }
}

}  // namespace pitlane
