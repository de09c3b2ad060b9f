#include "content/skid_ring.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/render/mesh.h"

namespace pitlane {

namespace {

// Closer than this to where the segment begins, a wheel has laid nothing yet (and has no
// direction to lay it in).
constexpr float kMinStep = 0.05f;
// Farther than this in one go, the car was put somewhere else (a reset): the strip breaks
// rather than lay one long quad across the course.
constexpr float kBreakLength = 5.0f;

Vec3 middle(Vec3 a, Vec3 b) { return (a + b) * 0.5f; }

}  // namespace

SkidRing::SkidRing(int capacity, int tracks, float lifetime, float fade_seconds)
    : capacity_(std::max(capacity, 1)),
      lifetime_(std::max(lifetime, 0.0f)),
      fade_seconds_(std::clamp(fade_seconds, 1e-3f, std::max(lifetime_, 1e-3f))),
      tracks_(static_cast<std::size_t>(std::max(tracks, 1))) {
  segments_.reserve(static_cast<std::size_t>(capacity_));
}

float SkidRing::opacity_of(const Edge& e) const {
  return e.strength * std::clamp((lifetime_ - e.age) / fade_seconds_, 0.0f, 1.0f);
}

int SkidRing::take_slot() {
  if (static_cast<int>(segments_.size()) < capacity_) {
    segments_.emplace_back();
    return static_cast<int>(segments_.size()) - 1;
  }
  const int slot = next_;
  next_ = (next_ + 1) % capacity_;
  release(slot);
  return slot;
}

void SkidRing::release(int slot) {
  Segment& s = segments_[static_cast<std::size_t>(slot)];
  if (!s.live) return;
  s.live = false;
  --live_;
  // A strip whose newest segment goes on from where that segment began.
  Track& t = tracks_[static_cast<std::size_t>(s.track)];
  if (t.slot == slot) {
    t.slot = -1;
    t.edge = s.from;
    t.has_edge = true;
  }
}

void SkidRing::extend(int track, Vec3 point, Vec3 normal, float half_width, float strength, int look) {
  assert(track >= 0 && track < static_cast<int>(tracks_.size()) && "no such track");
  Track& t = tracks_[static_cast<std::size_t>(track)];
  if (!t.open) {
    t = Track{};
    t.open = true;
    t.anchor = point;
    ++strips_;
    return;
  }
  Vec3 along = point - t.anchor;
  along = along - normal * dot(along, normal);
  const float length = along.length();
  if (length < kMinStep) return;
  if (length > kBreakLength) {
    end(track);
    extend(track, point, normal, half_width, strength, look);
    return;
  }
  const Vec3 across = cross(normal, along / length).normalized() * half_width;
  strength = std::clamp(strength, 0.0f, 1.0f);
  const Edge end{point - across, point + across, 0.0f, strength};
  if (t.slot < 0) {
    const Edge start = t.has_edge ? t.edge : Edge{t.anchor - across, t.anchor + across, 0.0f, strength};
    const int slot = take_slot();
    segments_[static_cast<std::size_t>(slot)] = Segment{start, end, normal, look, track, true};
    ++live_;
    t.slot = slot;
  } else {
    Segment& s = segments_[static_cast<std::size_t>(t.slot)];
    s.to = end;
    s.normal = normal;
    s.look = look;
  }
  if (length >= kSegmentLength) {
    t.anchor = point;
    t.edge = end;
    t.has_edge = true;
    t.slot = -1;
  }
}

void SkidRing::end(int track) {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
  tracks_[static_cast<std::size_t>(track)] = Track{};
}

void SkidRing::advance(float dt) {
  if (!(dt > 0)) return;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    Segment& s = segments_[i];
    if (!s.live) continue;
    s.from.age += dt;
    s.to.age += dt;
    if (opacity_of(s.from) <= 0 && opacity_of(s.to) <= 0) {
      release(static_cast<int>(i));
      // A strip whose whole length has faded begins afresh.
      Track& t = tracks_[static_cast<std::size_t>(s.track)];
      if (t.open && t.slot < 0 && t.has_edge && opacity_of(t.edge) <= 0) t.has_edge = false;
    }
  }
}

Vec2 SkidRing::uv(float opacity, int look) {
  constexpr auto kTexels = static_cast<float>(kRampTexels);
  const float u = (0.5f + std::clamp(opacity, 0.0f, 1.0f) * (kTexels - 1)) / kTexels;
  const float v = (static_cast<float>(std::clamp(look, 0, kLooks - 1)) + 0.5f) / static_cast<float>(kLooks);
  return {u, v};
}

void SkidRing::write(Mesh& mesh) const {
  const std::size_t n = segments_.size();
  if (mesh.vertices.capacity() < static_cast<std::size_t>(capacity_) * 4) {
    mesh.vertices.reserve(static_cast<std::size_t>(capacity_) * 4);
    mesh.indices.reserve(static_cast<std::size_t>(capacity_) * 6);
  }
  mesh.vertices.resize(n * 4);
  // Slot k is always vertices 4k..4k+3 (first edge left, right, last edge left, right), so the
  // triangles only grow with the slots; wound as the road is.
  for (auto k = static_cast<std::uint32_t>(mesh.indices.size() / 6); k < n; ++k) {
    const std::uint32_t a = k * 4;
    mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
  }
  mesh.indices.resize(n * 6);
  Vec3 lo{1e30f, 1e30f, 1e30f};
  Vec3 hi{-1e30f, -1e30f, -1e30f};
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& s = segments_[i];
    MeshVertex* v = &mesh.vertices[i * 4];
    if (!s.live) {
      for (int k = 0; k < 4; ++k) v[k] = MeshVertex{};
      continue;
    }
    const Vec2 uv_from = uv(opacity_of(s.from), s.look);
    const Vec2 uv_to = uv(opacity_of(s.to), s.look);
    v[0] = {s.from.left, s.normal, uv_from};
    v[1] = {s.from.right, s.normal, uv_from};
    v[2] = {s.to.left, s.normal, uv_to};
    v[3] = {s.to.right, s.normal, uv_to};
    for (int k = 0; k < 4; ++k) {
      const Vec3 p = v[k].position;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  if (live_ > 0) {
    mesh.bounds_centre = middle(lo, hi);
    mesh.bounds_radius = (hi - lo).length() * 0.5f;
  } else {
    mesh.bounds_centre = {};
    mesh.bounds_radius = 0;
  }
  ++mesh.revision;
}

bool SkidRing::open(int track) const {
  return track >= 0 && track < static_cast<int>(tracks_.size()) && tracks_[static_cast<std::size_t>(track)].open;
}

bool SkidRing::live(int slot) const {
  return slot >= 0 && slot < slots() && segments_[static_cast<std::size_t>(slot)].live;
}

int SkidRing::track_of(int slot) const {
  return slot >= 0 && slot < slots() ? segments_[static_cast<std::size_t>(slot)].track : -1;
}

float SkidRing::opacity(int slot) const {
  if (!live(slot)) return 0;
  const Segment& s = segments_[static_cast<std::size_t>(slot)];
  return std::max(opacity_of(s.from), opacity_of(s.to));
}

Vec3 SkidRing::from(int slot) const {
  if (slot < 0 || slot >= slots()) return {};
  const Segment& s = segments_[static_cast<std::size_t>(slot)];
  return middle(s.from.left, s.from.right);
}

Vec3 SkidRing::to(int slot) const {
  if (slot < 0 || slot >= slots()) return {};
  const Segment& s = segments_[static_cast<std::size_t>(slot)];
  return middle(s.to.left, s.to.right);
}

}  // namespace pitlane
