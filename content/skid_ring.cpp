/*
 * Keeps the strips that several tracks lay as quads in a bounded ring of slots, and turns them
 * into a mesh. extend stretches a track's newest segment until it reaches kSegmentLength, then
 * settle files it in a heap ordered by time of death. advance moves the shared clock and releases
 * what has faded, while take_slot, once the ring is full, reuses slots in turn whether or not they
 * have faded. Edges store a birth time instead of an opacity, so write works the opacity out
 * afresh at each call.
 */
#include "content/skid_ring.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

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

// fade_seconds_ is computed from lifetime_, so lifetime_ must be declared before it in the class.
// A fade longer than the lifetime is cut to it, so a fresh mark starts at its full strength.
SkidRing::SkidRing(int capacity, int tracks, float lifetime, float fade_seconds)
    : capacity_(std::max(capacity, 1)),
      lifetime_(std::max(lifetime, 0.0f)),
      fade_seconds_(std::clamp(fade_seconds, 1e-3f, std::max(lifetime_, 1e-3f))),
      tracks_(static_cast<std::size_t>(std::max(tracks, 1))) {
  segments_.reserve(static_cast<std::size_t>(capacity_));
  // Twice the capacity: the rebuild in settle leaves at most one death per slot, so there is room
  // for at least another capacity_ of them before the next rebuild.
  deaths_.reserve(static_cast<std::size_t>(capacity_) * 2);
  fading_.reserve(static_cast<std::size_t>(capacity_));
}

// With a lifetime of 30 s and a fade of 12 s, a mark keeps its full strength up to age 18, has
// half of it at 24 and none from 30 on.
float SkidRing::opacity_at(const Edge& e, float age) const {
  return e.strength * std::clamp((lifetime_ - age) / fade_seconds_, 0.0f, 1.0f);
}

float SkidRing::opacity_of(const Edge& e) const { return opacity_at(e, age_of(e)); }

bool SkidRing::faded(const Segment& s) const { return opacity_of(s.from) <= 0 && opacity_of(s.to) <= 0; }

double SkidRing::fades_at(const Edge& e) const {
  if (!(e.strength > 0)) return e.strength <= 0 ? e.born : std::numeric_limits<double>::infinity();  // NaN never
  return e.born + static_cast<double>(lifetime_);
}

namespace {
// Reversed order: the standard heap keeps the greatest in front, and this makes that the soonest
// death.
bool later(const auto& a, const auto& b) { return a.at > b.at; }
}  // namespace

// Call it once the segment's far edge will move no more: the time pushed here is not corrected
// later.
void SkidRing::settle(int slot) {
  const Segment& s = segments_[static_cast<std::size_t>(slot)];
  if (!s.live) return;
  if (deaths_.size() == deaths_.capacity()) {
    // Full of deaths whose slots were taken again before they came: keep only the live ones.
    deaths_.clear();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const Segment& o = segments_[i];
      const bool stretched = tracks_[static_cast<std::size_t>(o.track)].slot == static_cast<int>(i);
      if (o.live && !stretched && static_cast<int>(i) != slot) {
        deaths_.push_back({std::max(fades_at(o.from), fades_at(o.to)), static_cast<std::uint32_t>(i), o.taken});
      }
    }
    std::make_heap(deaths_.begin(), deaths_.end(), later<Death, Death>);
  }
  deaths_.push_back({std::max(fades_at(s.from), fades_at(s.to)), static_cast<std::uint32_t>(slot), s.taken});
  std::push_heap(deaths_.begin(), deaths_.end(), later<Death, Death>);
}

int SkidRing::take_slot() {
  int slot = 0;
  if (static_cast<int>(segments_.size()) < capacity_) {
    segments_.emplace_back();
    slot = static_cast<int>(segments_.size()) - 1;
  } else {
    slot = next_;
    next_ = (next_ + 1) % capacity_;
    // The slot may hold a segment that another track is still stretching; release hands that track
    // the edge to go on from.
    release(slot);
  }
  // Deaths already in the heap carry the old count, so they no longer match this slot.
  ++segments_[static_cast<std::size_t>(slot)].taken;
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
    // The age is kept, not the birth time, so the edge fades no further until the wheel moves on.
    t.edge_age = age_of(s.from);
    t.has_edge = true;
  }
}

// The first call on a closed track lays nothing and just sets the anchor, since a direction needs
// a second point. Later calls pull the far edge of one segment along with the wheel.
void SkidRing::extend(int track, Vec3 point, Vec3 normal, float half_width, float strength, int look) {
  assert(track >= 0 && track < static_cast<int>(tracks_.size()) && "no such track");
  Track& t = tracks_[static_cast<std::size_t>(track)];
  if (!t.open) {
    if (t.slot >= 0) settle(t.slot);
    t = Track{};
    t.open = true;
    t.anchor = point;
    ++strips_;
    return;
  }
  Vec3 along = point - t.anchor;
  // Only travel within the ground plane counts: with normal (0, 1, 0), a move of (3, 0.2, 0)
  // becomes (3, 0, 0).
  along = along - normal * dot(along, normal);
  const float length = along.length();
  // The anchor stays, so slow movement adds up: steps of 0.02 m lay something at the third.
  if (length < kMinStep) return;
  if (length > kBreakLength) {
    // end closes the track, so the nested call takes the first branch and merely sets a new
    // anchor.
    end(track);
    extend(track, point, normal, half_width, strength, look);
    return;
  }
  // Points to the right of travel: normal (0, 1, 0) and direction (0, 0, 1) give (1, 0, 0).
  const Vec3 across = cross(normal, along / length).normalized() * half_width;
  strength = std::clamp(strength, 0.0f, 1.0f);
  const Edge end{point - across, point + across, clock_, strength};
  if (t.slot < 0) {
    Edge start = t.has_edge ? t.edge : Edge{t.anchor - across, t.anchor + across, clock_, strength};
    if (t.has_edge) start.born = clock_ - static_cast<double>(t.edge_age);  // it ages from its kept age on
    const int slot = take_slot();
    Segment& s = segments_[static_cast<std::size_t>(slot)];
    // s.taken is carried over; resetting it could make an old death match the new segment.
    s = Segment{start, end, normal, look, track, true, s.taken};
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
    t.edge_age = 0;
    t.has_edge = true;
    const int done = t.slot;
    t.slot = -1;
    settle(done);
  }
}

void SkidRing::end(int track) {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
  Track& t = tracks_[static_cast<std::size_t>(track)];
  const int stretched = t.slot;
  t = Track{};
  if (stretched >= 0) settle(stretched);
}

void SkidRing::advance(float dt) {
  if (!(dt > 0)) return;
  clock_ += static_cast<double>(dt);
  release_faded();
}

void SkidRing::release_faded() {
  // Due: the settled segments whose death has come (one taken again since is not that one any
  // more), and the segments still being stretched, which may fade too when a wheel stands.
  fading_.clear();
  while (!deaths_.empty() && deaths_.front().at <= clock_) {
    const Death d = deaths_.front();
    const Segment& s = segments_[d.slot];
    if (s.live && s.taken == d.taken && tracks_[static_cast<std::size_t>(s.track)].slot != static_cast<int>(d.slot)) {
      if (!faded(s)) break;  // due by a hair of rounding only: the next step takes it
      fading_.push_back(static_cast<int>(d.slot));
    }
    std::pop_heap(deaths_.begin(), deaths_.end(), later<Death, Death>);
    deaths_.pop_back();
  }
  for (const Track& t : tracks_) {
    if (t.slot >= 0 && segments_[static_cast<std::size_t>(t.slot)].live &&
        faded(segments_[static_cast<std::size_t>(t.slot)])) {
      fading_.push_back(t.slot);
    }
  }
  std::sort(fading_.begin(), fading_.end());
  for (const int slot : fading_) {
    const Segment& s = segments_[static_cast<std::size_t>(slot)];
    if (!s.live) continue;
    release(slot);
    // A strip whose whole length has faded begins afresh.
    Track& t = tracks_[static_cast<std::size_t>(s.track)];
    if (t.open && t.slot < 0 && t.has_edge && opacity_at(t.edge, t.edge_age) <= 0) t.has_edge = false;
  }
}

Vec2 SkidRing::uv(float opacity, int look) {
  constexpr auto kTexels = static_cast<float>(kRampTexels);
  // Opacity 0 falls on the centre of the first texel and 1 on that of the last: with 8 texels, u
  // would run from 0.0625 to 0.9375.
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
      // Four equal vertices make triangles without area, so a released slot draws nothing while
      // the indices stay as they are.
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
  // With nothing live, lo and hi still hold their starting extremes, which bound nothing.
  // Otherwise the radius is half the box's diagonal: a flat box of 6 by 8 m gives 5 m.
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

// A released slot still names the track that laid it last.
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
