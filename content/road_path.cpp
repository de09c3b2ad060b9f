#include "content/road_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pitlane::content {

namespace {

Vec3 flat(Vec3 p) { return {p.x, 0, p.z}; }

// Centripetal Catmull-Rom (Barry and Goldman's form): unlike the uniform kind it never loops
// or kinks between points spaced unevenly, so a short lead-in next to a long leg stays smooth.
Vec3 catmull_rom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
  auto knot = [](Vec3 a, Vec3 b) { return std::max(std::sqrt((b - a).length()), 1e-4f); };
  const float t0 = 0;
  const float t1 = t0 + knot(p0, p1);
  const float t2 = t1 + knot(p1, p2);
  const float t3 = t2 + knot(p2, p3);
  const float t = t1 + (t2 - t1) * u;
  const Vec3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
  const Vec3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
  const Vec3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
  const Vec3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
  const Vec3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
  return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

float heading_of(Vec3 f) { return std::atan2(f.x, f.z); }

}  // namespace

RoadPath::RoadPath(const std::vector<Vec3>& points, float step, float near_reach) : step_(std::max(step, 0.1f)) {
  std::vector<Vec3> p;
  for (Vec3 q : points) {
    q = flat(q);
    if (p.empty() || (q - p.back()).length() > 0.01f) p.push_back(q);
  }
  if (p.size() < 2) return;
  // Phantom points beyond the ends keep the first and last pieces straight on.
  p.insert(p.begin(), p.front() * 2.0f - p[1]);
  p.push_back(p.back() * 2.0f - p[p.size() - 2]);

  // A dense polyline first, then even steps along it.
  std::vector<Vec3> dense;
  for (std::size_t i = 1; i + 2 < p.size(); ++i) {
    const float piece = (p[i + 1] - p[i]).length();
    const int cuts = std::max(4, static_cast<int>(std::ceil(piece / (step_ * 0.25f))));
    for (int k = 0; k < cuts; ++k) {
      dense.push_back(
          catmull_rom(p[i - 1], p[i], p[i + 1], p[i + 2], static_cast<float>(k) / static_cast<float>(cuts)));
    }
  }
  dense.push_back(p[p.size() - 2]);

  float travelled = 0;
  float next = 0;
  for (std::size_t i = 0; i + 1 < dense.size(); ++i) {
    const Vec3 a = dense[i];
    const Vec3 b = dense[i + 1];
    const float piece = (b - a).length();
    if (piece <= 0) continue;
    while (next <= travelled + piece) {
      const float f = (next - travelled) / piece;
      PathSample s{};
      s.position = a + (b - a) * f;
      s.distance = next;
      samples_.push_back(s);
      next += step_;
    }
    travelled += piece;
  }
  if (samples_.empty() || travelled - samples_.back().distance > step_ * 0.25f) {
    PathSample s{};
    s.position = dense.back();
    s.distance = travelled;
    samples_.push_back(s);
  }
  // Directions from the neighbours; turn from the change of heading between them.
  const std::size_t n = samples_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 before = samples_[i == 0 ? 0 : i - 1].position;
    const Vec3 after = samples_[std::min(i + 1, n - 1)].position;
    Vec3 f = after - before;
    f = f.sqr_length() > 1e-8f ? f.normalized() : Vec3::forward();
    samples_[i].forward = f;
    samples_[i].right = Vec3{f.z, 0, -f.x};
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t a = i == 0 ? 0 : i - 1;
    const std::size_t b = std::min(i + 1, n - 1);
    float d = heading_of(samples_[b].forward) - heading_of(samples_[a].forward);
    constexpr float kPi = 3.14159265f;
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    const float span = samples_[b].distance - samples_[a].distance;
    samples_[i].turn = span > 0 ? d / span : 0;
  }
  for (std::size_t first = 0; first + 1 < n; first += kRun) {
    RunBounds b{1e30f, -1e30f, 1e30f, -1e30f};
    for (std::size_t i = first; i <= std::min(first + kRun, n - 1); ++i) {
      const Vec3 q = samples_[i].position;
      b = {std::min(b.min_x, q.x), std::max(b.max_x, q.x), std::min(b.min_z, q.z), std::max(b.max_z, q.z)};
    }
    runs_.push_back(b);
  }
  if (near_reach > 0 && n >= 2) index_near(near_reach);
}

void RoadPath::index_near(float reach) {
  near_reach_ = reach;
  float lo_x = 1e30f;
  float hi_x = -1e30f;
  float lo_z = 1e30f;
  float hi_z = -1e30f;
  for (const PathSample& s : samples_) {
    lo_x = std::min(lo_x, s.position.x);
    hi_x = std::max(hi_x, s.position.x);
    lo_z = std::min(lo_z, s.position.z);
    hi_z = std::max(hi_z, s.position.z);
  }
  near_x0_ = lo_x - reach;
  near_z0_ = lo_z - reach;
  near_columns_ = static_cast<int>(std::floor((hi_x + reach - near_x0_) / kNearCell)) + 1;
  near_rows_ = static_cast<int>(std::floor((hi_z + reach - near_z0_) / kNearCell)) + 1;
  // Each piece goes to every cell its bounds, grown by the reach, overlap: a point of a cell
  // within reach of a piece lies in those bounds. Counted first, then filled in piece order.
  const std::size_t pieces = samples_.size() - 1;
  const auto cells = static_cast<std::size_t>(near_columns_) * static_cast<std::size_t>(near_rows_);
  // A hair more than the reach, so rounding at a cell's edge never leaves out a piece in reach.
  const float grow = reach + 0.01f;
  auto cells_of = [&](std::size_t i, auto&& visit) {
    const Vec3 a = samples_[i].position;
    const Vec3 b = samples_[i + 1].position;
    const int c0 = std::max(static_cast<int>(std::floor((std::min(a.x, b.x) - grow - near_x0_) / kNearCell)), 0);
    const int c1 =
        std::min(static_cast<int>(std::floor((std::max(a.x, b.x) + grow - near_x0_) / kNearCell)), near_columns_ - 1);
    const int r0 = std::max(static_cast<int>(std::floor((std::min(a.z, b.z) - grow - near_z0_) / kNearCell)), 0);
    const int r1 =
        std::min(static_cast<int>(std::floor((std::max(a.z, b.z) + grow - near_z0_) / kNearCell)), near_rows_ - 1);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) visit(static_cast<std::size_t>(r) * static_cast<std::size_t>(near_columns_) + c);
    }
  };
  near_first_.assign(cells + 1, 0);
  for (std::size_t i = 0; i < pieces; ++i) cells_of(i, [&](std::size_t cell) { ++near_first_[cell + 1]; });
  for (std::size_t c = 0; c < cells; ++c) near_first_[c + 1] += near_first_[c];
  near_pieces_.resize(near_first_[cells]);
  std::vector<std::uint32_t> fill(near_first_.begin(), near_first_.end() - 1);
  for (std::size_t i = 0; i < pieces; ++i) {
    cells_of(i, [&](std::size_t cell) { near_pieces_[fill[cell]++] = static_cast<std::uint32_t>(i); });
  }
}

float RoadPath::piece_distance2(std::size_t i, Vec3 p) const {
  const Vec3 a = samples_[i].position;
  const Vec3 ab = samples_[i + 1].position - a;
  const float len2 = ab.sqr_length();
  const float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).sqr_length();
}

float RoadPath::distance_within(Vec3 p) const {
  if (near_first_.empty()) return distance_to(p);
  const float fx = (p.x - near_x0_) / kNearCell;
  const float fz = (p.z - near_z0_) / kNearCell;
  // Outside the grid (NaN included) nothing is within reach.
  if (!(fx >= 0 && fz >= 0 && fx < static_cast<float>(near_columns_) && fz < static_cast<float>(near_rows_))) {
    return std::numeric_limits<float>::infinity();
  }
  const std::size_t cell =
      static_cast<std::size_t>(fz) * static_cast<std::size_t>(near_columns_) + static_cast<std::size_t>(fx);
  p = flat(p);
  float best = std::numeric_limits<float>::infinity();
  for (std::uint32_t k = near_first_[cell]; k < near_first_[cell + 1]; ++k) {
    best = std::min(best, piece_distance2(near_pieces_[k], p));
  }
  return std::sqrt(best);
}

const PathSample& RoadPath::at(float distance) const {
  const float f = std::clamp(distance / step_, 0.0f, static_cast<float>(samples_.size() - 1));
  return samples_[static_cast<std::size_t>(std::lround(f))];
}

float RoadPath::distance_to(Vec3 p) const {
  p = flat(p);
  float best = 1e30f;
  const std::size_t pieces = samples_.empty() ? 0 : samples_.size() - 1;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const RunBounds& b = runs_[r];
    const float dx = std::max({b.min_x - p.x, 0.0f, p.x - b.max_x});
    const float dz = std::max({b.min_z - p.z, 0.0f, p.z - b.max_z});
    // Skipped only when clearly farther: with a margin far above rounding, the nearest piece
    // is always measured, so the answer is the one measuring every piece gives.
    if (dx * dx + dz * dz > best * 1.01f + 0.01f) continue;
    for (std::size_t i = r * kRun; i < std::min((r + 1) * kRun, pieces); ++i)
      best = std::min(best, piece_distance2(i, p));
  }
  if (samples_.size() == 1) best = (p - samples_[0].position).sqr_length();
  return std::sqrt(best);
}

}  // namespace pitlane::content
