#pragma once
// RoadPath: the middle line of a level's road, a smooth curve (Catmull-Rom) through the spawn
// point, every checkpoint and the goal, sampled at even steps along its length. The road mesh,
// its kerbs, the guard rails and the scenery are all laid out along these samples, so the road
// is one piece with no overlapping corners.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane::content {

struct PathSample {
  Vec3 position;   // on the ground (y 0)
  Vec3 forward;    // unit, along the road
  Vec3 right;      // unit, across it to the right of a driver
  float distance;  // metres from the start along the road
  float turn;      // heading change per metre (radians; positive turns right): 1 / radius
};

class RoadPath {
 public:
  // A curve through `points` (ground positions, at least two; y is ignored), sampled about
  // every `step` metres. Fewer than two distinct points give an empty path. `near_reach` > 0
  // readies distance_within for distances up to it.
  RoadPath(const std::vector<Vec3>& points, float step = 2.0f, float near_reach = 0.0f);

  [[nodiscard]] const std::vector<PathSample>& samples() const { return samples_; }
  [[nodiscard]] float length() const { return samples_.empty() ? 0.0f : samples_.back().distance; }
  // The sample nearest `distance` along the road (clamped to the ends).
  [[nodiscard]] const PathSample& at(float distance) const;
  // Horizontal distance from `p` to the middle line (over the samples).
  [[nodiscard]] float distance_to(Vec3 p) const;
  // The same where it is at most near_reach (exactly what distance_to says); anywhere else some
  // distance above near_reach. It measures only the few pieces near `p`: what lies under a
  // wheel is asked four times a step.
  [[nodiscard]] float distance_within(Vec3 p) const;
  [[nodiscard]] float near_reach() const { return near_reach_; }

 private:
  // Ground bounds of each run of kRun pieces between samples: a query skips every run that
  // cannot hold anything nearer than what it has found (a car asks four times a step).
  static constexpr std::size_t kRun = 16;
  struct RunBounds {
    float min_x, max_x, min_z, max_z;
  };
  [[nodiscard]] float piece_distance2(std::size_t i, Vec3 flat_p) const;
  void index_near(float reach);

  std::vector<PathSample> samples_;
  std::vector<RunBounds> runs_;
  float step_;
  // distance_within's grid over the road and near_reach around it: cell c lists, from
  // near_first_[c] to near_first_[c + 1] in near_pieces_, every piece that comes within
  // near_reach of some point of the cell.
  static constexpr float kNearCell = 8.0f;  // metres
  float near_reach_ = 0;
  float near_x0_ = 0, near_z0_ = 0;
  int near_columns_ = 0, near_rows_ = 0;
  std::vector<std::uint32_t> near_first_;
  std::vector<std::uint32_t> near_pieces_;
};

}  // namespace pitlane::content
