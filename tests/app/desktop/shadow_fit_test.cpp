#include "app/desktop/shadow_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pitlane::app {
namespace {

struct Case {
  const char* name;
  ShadowView view;
  Vec3 light;
  float distance;
  int size;
};

ShadowView chase(Vec3 eye, Quat rotation, float fov = 60, float aspect = 16.0f / 9.0f) {
  ShadowView v;
  v.eye = eye;
  v.rotation = rotation;
  v.fov = fov;
  v.aspect = aspect;
  v.near_clip = 0.3f;
  return v;
}

const Case kCases[] = {
    {"chase camera, afternoon sun", chase({0, 3.5f, -8}, Quat::euler(12, 0, 0)), {0.3f, -0.8f, 0.5f}, 45, 1024},
    {"turned camera, low evening sun", chase({120, 6, 40}, Quat::euler(8, -135, 0)), {-0.5f, -0.2f, 0.85f}, 45, 1024},
    {"sun straight overhead", chase({5, 2, 5}, Quat::euler(20, 70, 0)), {0, -1, 0}, 30, 512},
    {"narrow portrait view, long reach",
     chase({-40, 10, 300}, Quat::euler(30, 200, 0), 75, 0.5f),
     {0.2f, -0.6f, -0.7f},
     80,
     2048},
    {"short near part: the far plane's centre", chase({0, 1, 0}, Quat::identity(), 90, 2), {0.1f, -0.9f, 0.1f}, 2, 256},
};

// Every corner of the view's near part lands inside the map (x, y inside its edges, depth inside
// its range), and the map is not so large that the part is a speck in it.
TEST(ShadowFit, TheMapHoldsTheNearPartOfTheView) {
  for (const Case& c : kCases) {
    const ShadowFit fit = fit_shadow(c.view, c.light, c.distance, c.size);
    float widest = 0;
    for (const Vec3& corner : near_part_corners(c.view, c.distance)) {
      const Vec3 p = fit.view_projection.transform_point(corner);
      EXPECT_LE(std::abs(p.x), 1.0f) << c.name;
      EXPECT_LE(std::abs(p.y), 1.0f) << c.name;
      EXPECT_LE(std::abs(p.z), 1.0f) << c.name;
      widest = std::max({widest, std::abs(p.x), std::abs(p.y)});
      const Vec3 t = fit.texture_matrix.transform_point(corner);
      for (const float v : {t.x, t.y, t.z}) {
        EXPECT_GE(v, 0.0f) << c.name;
        EXPECT_LE(v, 1.0f) << c.name;
      }
    }
    EXPECT_GT(widest, 0.5f) << c.name << ": the map is far wider than what it covers";
    EXPECT_NEAR(fit.texel, 2 * fit.radius / static_cast<float>(c.size), 1e-5f) << c.name;
  }
}

// A caster up the sun's way from the covered part (a tree on the slope above the road) is still
// in front of the map's near plane, so its shadow falls into the view.
TEST(ShadowFit, CastersTowardsTheSunAreInsideTheMapsDepth) {
  for (const Case& c : kCases) {
    const ShadowFit fit = fit_shadow(c.view, c.light, c.distance, c.size);
    const Vec3 up_sun = fit.centre - c.light.normalized() * (fit.radius + kShadowCasterReach * 0.9f);
    const Vec3 p = fit.view_projection.transform_point(up_sun);
    EXPECT_GE(p.z, -1.0f) << c.name;
    EXPECT_LE(p.z, 1.0f) << c.name;
  }
}

// Shadow edges must not crawl while the car drives: the map's size does not change when the
// camera turns, and a point of the world keeps its place inside its texel however far the
// camera moves.
TEST(ShadowFit, StaysPutAsTheCameraMovesAndTurns) {
  const Vec3 light{0.3f, -0.8f, 0.5f};
  const ShadowFit first = fit_shadow(chase({0, 3.5f, -8}, Quat::euler(12, 0, 0)), light, 45, 1024);
  const Vec3 fixed_point{3.3f, 0.0f, 17.7f};
  auto texel_fraction = [](const ShadowFit& fit, Vec3 p) {
    const Vec3 t = fit.texture_matrix.transform_point(p);
    const float x = t.x * 1024;
    const float y = t.y * 1024;
    return Vec2{x - std::floor(x), y - std::floor(y)};
  };
  const Vec2 start = texel_fraction(first, fixed_point);
  for (int step = 1; step <= 40; ++step) {
    const float s = static_cast<float>(step);
    // Forward along a gentle bend, turning as it goes: sub-texel and many-texel moves both.
    const ShadowView v = chase({0.37f * s, 3.5f + 0.01f * s, -8 + 0.83f * s}, Quat::euler(12, 1.5f * s, 0));
    const ShadowFit fit = fit_shadow(v, light, 45, 1024);
    EXPECT_FLOAT_EQ(fit.radius, first.radius) << "step " << step;
    const Vec2 now = texel_fraction(fit, fixed_point);
    // Whole texels apart: the same place inside a texel (up to float rounding of the centre).
    EXPECT_NEAR(std::remainder(now.x - start.x, 1.0f), 0.0f, 0.02f) << "step " << step;
    EXPECT_NEAR(std::remainder(now.y - start.y, 1.0f), 0.0f, 0.02f) << "step " << step;
  }
}

}  // namespace
}  // namespace pitlane::app
