#include "content/road_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pitlane::content {
namespace {

TEST(RoadPath, RunsThroughEveryPointInEvenStepsWithoutGaps) {
  struct Case {
    const char* name;
    std::vector<Vec3> points;
  };
  const Case cases[] = {
      {"straight", {{0, 0, 0}, {0, 0, 100}}},
      {"weaving", {{0, 0, 0}, {-50, 0, 150}, {-60, 0, 300}, {20, 0, 450}, {60, 0, 600}}},
      {"hairpin", {{0, 0, 0}, {0, 0, 120}, {40, 0, 160}, {80, 0, 120}, {80, 0, 0}}},
  };
  for (const Case& c : cases) {
    const RoadPath path(c.points, 2.0f);
    const auto& s = path.samples();
    ASSERT_GT(s.size(), 10u) << c.name;
    for (const Vec3& p : c.points) EXPECT_LT(path.distance_to(p), 0.5f) << c.name << ": misses a point";
    EXPECT_LT((s.front().position - c.points.front()).length(), 0.01f) << c.name;
    EXPECT_LT((s.back().position - c.points.back()).length(), 0.5f) << c.name;
    float polyline = 0;
    for (std::size_t i = 1; i < c.points.size(); ++i) polyline += (c.points[i] - c.points[i - 1]).length();
    EXPECT_GE(path.length(), polyline - 0.5f) << c.name << ": a curve through the points is no shorter";
    for (std::size_t i = 1; i < s.size(); ++i) {
      const float gap = (s[i].position - s[i - 1].position).length();
      EXPECT_LE(gap, 2.05f) << c.name << " at " << s[i].distance;
      EXPECT_GT(s[i].distance, s[i - 1].distance) << c.name;
      EXPECT_NEAR(s[i].forward.length(), 1, 1e-3f) << c.name;
      // Right is across the road, to the right of a driver looking along forward.
      EXPECT_NEAR(dot(s[i].forward, s[i].right), 0, 1e-3f) << c.name;
      EXPECT_GT(cross(s[i].forward, s[i].right).y, 0.99f) << c.name;
    }
  }
}

TEST(RoadPath, TurnIsTheBendsCurvatureAndSignSaysWhichWay) {
  // A quarter circle of radius 50 to the right, then one to the left, sampled as points.
  std::vector<Vec3> points;
  constexpr float kPi = 3.14159265f;
  for (int i = 0; i <= 8; ++i) {
    const float a = kPi * 0.5f * static_cast<float>(i) / 8;
    points.push_back({50 - 50 * std::cos(a), 0, 50 * std::sin(a)});
  }
  const RoadPath path(points, 1.0f);
  const PathSample& mid = path.at(path.length() * 0.5f);
  EXPECT_NEAR(mid.turn, 1.0f / 50.0f, 0.002f) << "a right-hand bend of 50 m radius";
  std::vector<Vec3> mirrored;
  for (Vec3 p : points) mirrored.push_back({-p.x, 0, p.z});
  const RoadPath left(mirrored, 1.0f);
  EXPECT_NEAR(left.at(left.length() * 0.5f).turn, -1.0f / 50.0f, 0.002f);
  const RoadPath straight({{0, 0, 0}, {0, 0, 200}}, 1.0f);
  EXPECT_NEAR(straight.at(100).turn, 0, 1e-4f);
}

const std::vector<Vec3> kWeaving = {{0, 0, 0},    {-50, 0, 150}, {-60, 0, 300}, {20, 0, 450},
                                    {60, 0, 600}, {300, 0, 620}, {320, 0, 200}, {40, 0, 100}};

// The distance to the road measured against every one of its pieces.
float every_piece(const RoadPath& path, Vec3 p) {
  const auto& s = path.samples();
  p.y = 0;
  float best = 1e30f;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const Vec3 a = s[i].position;
    const Vec3 ab = s[i + 1].position - a;
    const float len2 = ab.sqr_length();
    const float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, (p - (a + ab * t)).sqr_length());
  }
  return std::sqrt(best);
}

// Points far from the road, beside it and on it (where the surface under a wheel is decided),
// the same ones every run.
std::vector<Vec3> probes(const RoadPath& path, int count) {
  const auto& s = path.samples();
  std::uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<Vec3> out;
  for (int k = 0; k < count; ++k) {
    if (k % 3 == 0) {
      out.push_back({next(-400, 700), next(-5, 5), next(-300, 900)});  // anywhere, far ones included
    } else {
      const PathSample& at = s[static_cast<std::size_t>(next(0, static_cast<float>(s.size() - 1)))];
      out.push_back(at.position + at.right * next(-12, 12) + at.forward * next(-3, 3));
    }
  }
  return out;
}

// The search skips the parts of the road that are clearly farther away; its answer must be
// exactly the one measuring every piece gives, far from the road, beside it and on it.
TEST(RoadPath, DistanceIsTheNearestOfEveryPiece) {
  const RoadPath path(kWeaving, 6.0f);
  ASSERT_GT(path.samples().size(), 200u) << "long enough to have many runs";
  for (const Vec3 p : probes(path, 3000)) {
    ASSERT_EQ(path.distance_to(p), every_piece(path, p)) << "at " << p.x << ", " << p.z;
  }
}

// The grid's answer measures only the pieces near the point: within the reach it must be the
// very distance every piece gives (the road, kerb and verge edges are decided by it), beyond
// the reach only beyond it, on a path whose bends come back within reach of themselves.
TEST(RoadPath, DistanceWithinTheReachIsTheNearestOfEveryPiece) {
  constexpr float kReach = 11.0f;
  const std::vector<Vec3> hairpins = {{0, 0, 0}, {0, 0, 120}, {15, 0, 135}, {30, 0, 120}, {30, 0, 0}, {45, 0, -12}};
  for (const auto& points : {kWeaving, hairpins}) {
    const RoadPath path(points, 6.0f, kReach);
    EXPECT_EQ(path.near_reach(), kReach);
    int within = 0;
    for (const Vec3 p : probes(path, 6000)) {
      const float exact = every_piece(path, p);
      const float near = path.distance_within(p);
      if (exact <= kReach) {
        ++within;
        ASSERT_EQ(near, exact) << "at " << p.x << ", " << p.z;
      } else {
        ASSERT_GT(near, kReach) << "at " << p.x << ", " << p.z << ", " << exact << " away";
      }
    }
    EXPECT_GT(within, 2000) << "most probes lie by the road";
  }
  // A point that is no point is on no road; a path without a grid measures every piece.
  const RoadPath path(kWeaving, 6.0f, kReach);
  EXPECT_FALSE(path.distance_within({std::nanf(""), 0, 0}) <= kReach);
  const RoadPath plain(kWeaving, 6.0f);
  EXPECT_EQ(plain.distance_within({-50, 0, 140}), plain.distance_to({-50, 0, 140}));
}

TEST(RoadPath, FewerThanTwoDistinctPointsIsNoRoad) {
  EXPECT_TRUE(RoadPath({}).samples().empty());
  EXPECT_TRUE(RoadPath({{3, 0, 4}, {3, 0, 4}}).samples().empty());
  EXPECT_EQ(RoadPath({{3, 0, 4}}).length(), 0.0f);
}

}  // namespace
}  // namespace pitlane::content
