#include "app/desktop/mat4.h"

#include <gtest/gtest.h>

namespace pitlane::app {
namespace {

// Where a world point lands in normalised device coordinates for a camera at `eye`.
Vec3 project(Vec3 eye, Quat rotation, Vec3 point) {
  const Mat4 vp = Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000) * Mat4::view(eye, rotation);
  return vp.transform_point(point);
}

TEST(Mat4, CameraLooksAlongItsForwardWithoutMirroring) {
  struct Case {
    const char* name;
    Quat rotation;
  };
  const Case cases[] = {
      {"identity", Quat::identity()},
      {"turned right", Quat::euler(0, 90, 0)},
      {"pitched down", Quat::euler(30, 0, 0)},
      {"turned and pitched", Quat::euler(20, -135, 0)},
  };
  const Vec3 eye{3, 2, -5};
  for (const Case& c : cases) {
    const Vec3 f = c.rotation * Vec3::forward();
    const Vec3 r = c.rotation * Vec3::right();
    const Vec3 u = c.rotation * Vec3::up();
    const Vec3 ahead = project(eye, c.rotation, eye + f * 10);
    EXPECT_NEAR(ahead.x, 0, 1e-4f) << c.name;
    EXPECT_NEAR(ahead.y, 0, 1e-4f) << c.name;
    EXPECT_GT(ahead.z, -1) << c.name;
    EXPECT_LT(ahead.z, 1) << c.name;
    // Right of the camera is right on screen, up is up: the picture is not mirrored.
    EXPECT_GT(project(eye, c.rotation, eye + f * 10 + r).x, 0.05f) << c.name;
    EXPECT_GT(project(eye, c.rotation, eye + f * 10 + u).y, 0.05f) << c.name;
    // Nearer points get smaller depth values (depth test LEQUAL keeps the near one).
    EXPECT_LT(project(eye, c.rotation, eye + f * 5).z, ahead.z) << c.name;
  }
}

TEST(Mat4, TrsAppliesScaleThenRotationThenTranslation) {
  const Mat4 m = Mat4::trs({10, 0, 0}, Quat::euler(0, 90, 0), {2, 1, 1});
  const Vec3 p = m.transform_point({1, 0, 0});  // scaled to x=2, turned to -z... by +90 about y
  const Vec3 expected = Vec3{10, 0, 0} + Quat::euler(0, 90, 0) * Vec3{2, 0, 0};
  EXPECT_NEAR(p.x, expected.x, 1e-5f);
  EXPECT_NEAR(p.y, expected.y, 1e-5f);
  EXPECT_NEAR(p.z, expected.z, 1e-5f);
}

TEST(Mat4, OrthographicMapsTheBoxOntoTheUnitCube) {
  const Mat4 o = Mat4::orthographic(0, 1280, 0, 720, -1, 1);
  const Vec3 a = o.transform_point({0, 0, 0});
  const Vec3 b = o.transform_point({1280, 720, 0});
  EXPECT_NEAR(a.x, -1, 1e-6f);
  EXPECT_NEAR(a.y, -1, 1e-6f);
  EXPECT_NEAR(b.x, 1, 1e-6f);
  EXPECT_NEAR(b.y, 1, 1e-6f);
}

}  // namespace
}  // namespace pitlane::app

namespace pitlane::app {
namespace {

// A normal through the normal matrix, as the vertex shader applies it (column-major 3x3).
Vec3 through(const std::array<float, 9>& n, Vec3 v) {
  return {n[0] * v.x + n[3] * v.y + n[6] * v.z, n[1] * v.x + n[4] * v.y + n[7] * v.z,
          n[2] * v.x + n[5] * v.y + n[8] * v.z};
}

TEST(Mat4, NormalMatrixKeepsNormalsAtRightAnglesToTheirSurface) {
  struct Case {
    const char* name;
    Mat4 model;
  };
  const Case cases[] = {
      {"rotation only", Mat4::rotation(Quat::euler(20, 70, -15))},
      {"stretched box", Mat4::trs({4, 1, -2}, Quat::euler(0, 35, 0), {12, 0.04f, 60})},
      {"stretched and tilted", Mat4::trs({0, 0, 0}, Quat::euler(40, -20, 10), {0.5f, 3, 2})},
  };
  // A slanted face of a unit cube: its normal and two directions lying in it.
  const Vec3 normal = Vec3{1, 1, 0}.normalized();
  const Vec3 along_a{1, -1, 0};
  const Vec3 along_b{0, 0, 1};
  for (const Case& c : cases) {
    const auto n = c.model.normal_matrix();
    const Vec3 moved_normal = through(n, normal).normalized();
    const Vec3 zero{0, 0, 0};
    const Vec3 a = c.model.transform_point(along_a) - c.model.transform_point(zero);
    const Vec3 b = c.model.transform_point(along_b) - c.model.transform_point(zero);
    EXPECT_NEAR(dot(moved_normal, a.normalized()), 0, 1e-4f) << c.name;
    EXPECT_NEAR(dot(moved_normal, b.normalized()), 0, 1e-4f) << c.name;
    // And it still points out of the surface, not into it.
    EXPECT_GT(dot(moved_normal, c.model.transform_point(normal) - c.model.transform_point(zero)), 0) << c.name;
  }
}

}  // namespace
}  // namespace pitlane::app
