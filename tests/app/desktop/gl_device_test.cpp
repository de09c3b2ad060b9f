#include "app/desktop/gl_device.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/mat4.h"
#include "platform/engine/texture.h"
#include "platform/render/mesh.h"
#include "support/gl_test_window.h"

namespace pitlane::app {
namespace {

// The device's drawing as it reaches the window: a real GL context, pixels read back.
class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  void SetUp() override {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no display";
    const std::string failure = window_.open("device test", kWidth, kHeight);
    ASSERT_TRUE(failure.empty()) << failure;
    device_ = std::make_unique<GlDevice>();
    std::string error;
    ASSERT_TRUE(device_->init(nullptr, error)) << error;
  }

  void TearDown() override {
    device_.reset();
    window_.close();
  }

  void clear(float r, float g, float b) {
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void read() {
    pixels_.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }

  [[nodiscard]] std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

  GlTestWindow window_;
  std::unique_ptr<GlDevice> device_;
  std::vector<std::uint8_t> pixels_;
};

// Each kind of 2D quad over a mid-grey screen, in one batch sequence as the UI draws them: plain
// colours opaque and see-through, pictures tinted, and see-through drawn over what an opaque
// quad left (blending must be back on after an opaque batch).
TEST_F(GlDeviceTest, FlatQuadsOfEveryKindPaintWhatTheyShould) {
  clear(0.5f, 0.5f, 0.5f);
  auto picture = std::make_shared<Picture>(*make_solid_texture(2, 2, 255, 128, 0));
  const unsigned tex = device_->texture(picture);
  device_->begin_2d(kWidth, kHeight);
  struct Case {
    const char* name;
    Color color;
    bool textured;
    std::array<int, 3> expected;
  };
  // Left to right, one 16-pixel column each; the last two cases lie over the one before.
  const Case cases[] = {
      {"opaque plain colour", {1, 0, 0, 1}, false, {255, 0, 0}},
      {"see-through plain colour over the screen", {1, 1, 1, 0.5f}, false, {191, 191, 191}},
      {"an opaque picture, tinted", {1, 1, 1, 1}, true, {255, 128, 0}},
      {"a half see-through picture", {1, 1, 1, 0.5f}, true, {191, 128, 64}},
      {"opaque again", {0, 1, 0, 1}, false, {0, 255, 0}},
  };
  float x = 0;
  for (const Case& c : cases) {
    device_->quad(x, 0, x + 16, 16, c.color, c.textured ? tex : 0);
    x += 16;
  }
  // Over the opaque green: see-through black after an opaque batch still blends.
  device_->quad(64, 0, 80, 8, {0, 0, 0, 0.5f}, 0);
  // A plain fan, see-through, over the screen beside them.
  device_->fan(88, 8, {{80, 16}, {96, 16}, {96, 0}}, {0, 0, 1, 0.5f});
  device_->flush_2d();
  read();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::array<int, 3> got = at(static_cast<int>(i) * 16 + 8, 12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], cases[i].expected[k], 2) << cases[i].name << " channel " << k;
  }
  const std::array<int, 3> dimmed = at(72, 4);
  EXPECT_NEAR(dimmed[1], 128, 2) << "see-through black over opaque green";
  const std::array<int, 3> fanned = at(93, 9);
  EXPECT_NEAR(fanned[0], 64, 2) << "see-through blue fan over the screen";
  EXPECT_NEAR(fanned[2], 191, 2) << "see-through blue fan over the screen";
}

// The sun's highlight shows on a glossy sphere and on nothing matte: the brightest pixel of the
// same sphere drawn both ways, looked at along the sun's reflection.
TEST_F(GlDeviceTest, OnlyAGlossySurfaceShowsTheSunsHighlight) {
  SceneLighting light;
  light.light_direction = Vec3{0, 0, 1};  // travelling away from the eye: the highlight faces it
  light.ambient = {0.2f, 0.2f, 0.2f, 1};
  light.light_color = {1, 1, 1, 1};
  light.fog_start = 1000;
  light.fog_end = 2000;
  const Vec3 eye{0, 0, -5};
  const Mat4 vp = Mat4::perspective(40, static_cast<float>(kWidth) / kHeight, 0.3f, 100) *
                  Mat4::view(eye, Quat::look_rotation({0, 0, 1}));
  auto brightest = [&](float specular) {
    clear(0, 0, 0);
    device_->begin_3d(vp, eye, light);
    SurfaceParams s;
    s.model = Mat4::scaling({2, 2, 2});
    s.color = {0.3f, 0.3f, 0.3f, 1};
    s.specular = specular;
    device_->draw_mesh(MeshShape::Sphere, s);
    read();
    int best = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::array<int, 3> p = at(x, y);
        best = std::max(best, p[0] + p[1] + p[2]);
      }
    }
    return best;
  };
  const int matte = brightest(0);
  const int glossy = brightest(0.6f);
  EXPECT_GT(matte, 0) << "the sphere is drawn";
  EXPECT_LT(matte, 3 * 100) << "matte: its colour in the sun, no brighter";
  EXPECT_GT(glossy, matte + 3 * 100) << "glossy: the highlight adds most of the sun's light";
}

// A closed shape, looked at from above and to one side: each covered pixel is shaded once when
// only the faces towards the eye are drawn (a face behind, drawn before the one in front of it,
// would be shaded too and then hidden). Mirrored placements keep their faces; a see-through
// shape shows its far side through the near one.
TEST_F(GlDeviceTest, ClosedShapesShadeOnlyTheFacesTowardsTheEye) {
  const Vec3 eye{2.5f, 2.0f, -3.5f};
  SceneLighting light;
  light.light_direction = (Vec3{0, 0, 0} - eye).normalized();  // from behind the eye: lit faces face it
  light.fog_start = 1000;
  light.fog_end = 2000;
  const Mat4 vp = Mat4::perspective(45, static_cast<float>(kWidth) / kHeight, 0.3f, 100) *
                  Mat4::view(eye, Quat::look_rotation(Vec3{0, 0, 0} - eye));
  struct Case {
    const char* name;
    MeshShape shape;
    Vec3 scale;
    bool see_through;
  };
  const Case cases[] = {
      {"box", MeshShape::Box, {1.5f, 1.5f, 1.5f}, false},
      {"sphere", MeshShape::Sphere, {2, 2, 2}, false},
      {"sphere, few faces", MeshShape::SphereLow, {2, 2, 2}, false},
      {"cylinder", MeshShape::Cylinder, {1.5f, 2, 1.5f}, false},
      {"cylinder, few faces", MeshShape::CylinderLow, {1.5f, 2, 1.5f}, false},
      {"mirrored box", MeshShape::Box, {-1.5f, 1.5f, 1.5f}, false},
      {"mirrored sphere", MeshShape::Sphere, {2, -2, 2}, false},
      {"see-through sphere", MeshShape::Sphere, {2, 2, 2}, true},
  };
  GLuint query = 0;
  glGenQueries(1, &query);
  for (const Case& c : cases) {
    clear(0, 0, 0);
    device_->begin_3d(vp, eye, light);
    device_->set_blending(c.see_through);
    // As the world painter draws what is see-through: over what is opaque, writing no depth.
    glDepthMask(c.see_through ? GL_FALSE : GL_TRUE);
    SurfaceParams s;
    s.model = Mat4::scaling(c.scale);
    s.color = {0.8f, 0.6f, 0.4f, c.see_through ? 0.5f : 1.0f};
    glBeginQuery(GL_SAMPLES_PASSED, query);
    device_->draw_mesh(c.shape, s);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint shaded = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &shaded);
    device_->set_blending(false);
    glDepthMask(GL_TRUE);
    read();
    GLuint covered = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) covered += at(x, y)[0] > 0 ? 1 : 0;
    }
    EXPECT_GT(covered, 1000u) << c.name << ": it is drawn";
    if (c.see_through) {
      EXPECT_GT(shaded, covered + covered / 4) << c.name;
    } else {
      EXPECT_EQ(shaded, covered) << c.name;
      EXPECT_GT(at(kWidth / 2, kHeight / 2)[0], 150) << c.name << ": its sunlit near side shows, not its far side";
    }
  }
  glDeleteQueries(1, &query);
}

// A mesh of its own (the ground's pieces) drawn from either side: one marked one-sided shows
// only its front, wound as the ground's triangles are, also under a mirroring placement; any
// other shows both sides (road pieces, signs).
TEST_F(GlDeviceTest, OneSidedMeshesShowOnlyTheirFront) {
  auto ground = std::make_shared<Mesh>();
  for (const Vec3 p : {Vec3{-2, 0, -2}, Vec3{2, 0, -2}, Vec3{-2, 0, 2}, Vec3{2, 0, 2}}) {
    ground->vertices.push_back({p, {0, 1, 0}, {}});
  }
  // As the ground's cells are split: anticlockwise about their upward normal.
  ground->indices = {0, 2, 1, 1, 2, 3};
  ground->compute_bounds();
  SceneLighting light;
  light.light_direction = {0, -1, 0};
  light.fog_start = 1000;
  light.fog_end = 2000;
  struct Case {
    const char* name;
    bool one_sided;
    float eye_height;  // above the mesh or below it
    float mirror;      // -1: placed mirrored
    bool shows;
  };
  const Case cases[] = {
      {"one-sided, from above", true, 3, 1, true},           {"one-sided, from below", true, -3, 1, false},
      {"one-sided mirrored, from above", true, 3, -1, true}, {"one-sided mirrored, from below", true, -3, -1, false},
      {"two-sided, from above", false, 3, 1, true},          {"two-sided, from below", false, -3, 1, true},
  };
  for (const Case& c : cases) {
    ground->one_sided = c.one_sided;
    const MeshHandle handle = ground;
    const Vec3 eye{0, c.eye_height, -4};
    const Mat4 vp = Mat4::perspective(60, static_cast<float>(kWidth) / kHeight, 0.3f, 100) *
                    Mat4::view(eye, Quat::look_rotation(Vec3{0, 0, 0} - eye));
    clear(0, 0, 0);
    device_->begin_3d(vp, eye, light);
    SurfaceParams s;
    s.model = Mat4::scaling({c.mirror, 1, 1});
    s.color = {0.9f, 0.9f, 0.9f, 1};
    s.unlit = true;
    device_->draw_custom(handle, s);
    read();
    int covered = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) covered += at(x, y)[0] > 100 ? 1 : 0;
    }
    if (c.shows) {
      EXPECT_GT(covered, 2000) << c.name;
    } else {
      EXPECT_EQ(covered, 0) << c.name;
    }
  }
}

// Looking level at the horizon: the sky covers everything above it, zenith colour at the top and
// the horizon's at the bottom, and reaches only a few degrees below it (where the view's clear
// colour, the horizon's, takes over), so the ground's rows cost it nothing.
TEST_F(GlDeviceTest, TheSkyEndsJustBelowTheHorizon) {
  constexpr float kFov = 60;
  const Mat4 projection = Mat4::perspective(kFov, static_cast<float>(kWidth) / kHeight, 0.3f, 100);
  const Color horizon{0.8f, 0.8f, 0.8f, 1};
  const Color zenith{0.1f, 0.2f, 0.9f, 1};
  clear(0, 0, 0);
  device_->begin_3d(projection, {}, SceneLighting{});
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_SAMPLES_PASSED, query);
  device_->draw_sky(projection, Quat::identity(), horizon, zenith, {0, 1, 0}, Color::black());
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint covered = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &covered);
  glDeleteQueries(1, &query);
  read();
  // Rows from the middle (the horizon) up, and the row of a point 5 degrees below it.
  const float focal = (kHeight / 2.0f) / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
  const int five_below = kHeight / 2 - static_cast<int>(std::ceil(focal * std::tan(5 * 3.14159265f / 180.0f)));
  for (int y = kHeight / 2; y < kHeight; y += 7) {
    EXPECT_GT(at(kWidth / 2, y)[2], 100) << "row " << y << ": the sky above the horizon";
  }
  EXPECT_GT(at(kWidth / 2, kHeight - 1)[2], at(kWidth / 2, kHeight - 1)[0] + 80) << "the top: nearly the zenith's";
  EXPECT_GT(covered, static_cast<GLuint>(kWidth * kHeight / 2)) << "all of the upper half";
  EXPECT_LT(covered, static_cast<GLuint>(kWidth * (kHeight - five_below))) << "nothing 5 degrees below the horizon";
}

}  // namespace
}  // namespace pitlane::app
