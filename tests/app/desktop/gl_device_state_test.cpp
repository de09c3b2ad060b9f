#include "app/desktop/gl_device.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/mat4.h"
#include "support/gl_test_window.h"

namespace pitlane::app {
namespace {

using Rgb = std::array<int, 3>;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kBlack{0, 0, 0};

// The device skips what the context already has (bound program, vertex array, texture, sampler,
// uniform values): draws in orders that a wrong skip would get wrong, read back from a real GL
// context. The view is a row of slots, 16 pixels square, each filled by one unlit quad in flat
// colour, so every slot reads back exactly what its draw was handed.
class GlDeviceStateTest : public ::testing::Test {
 protected:
  static constexpr int kSlots = 6;
  static constexpr int kSlot = 16;
  static constexpr int kWidth = kSlots * kSlot;
  static constexpr int kHeight = kSlot;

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

  // A frame begun: the screen cleared to black, pixel coordinates, no fog.
  void begin() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SceneLighting lighting;
    lighting.fog_start = 1000;
    lighting.fog_end = 2000;
    device_->begin_3d(Mat4::orthographic(0, kWidth, 0, kHeight, -1, 1), {0, 0, -1}, lighting);
  }

  static Mat4 slot_model(int slot) {
    return Mat4::trs({(static_cast<float>(slot) + 0.5f) * kSlot, kSlot * 0.5f, 0}, Quat::identity(), {kSlot, kSlot, 1});
  }

  static SurfaceParams flat(int slot, Rgb c, unsigned texture = 0) {
    SurfaceParams p;
    p.model = slot_model(slot);
    p.color = {static_cast<float>(c[0]) / 255, static_cast<float>(c[1]) / 255, static_cast<float>(c[2]) / 255, 1};
    p.texture = texture;
    p.unlit = true;
    return p;
  }

  static Texture picture(Rgb c) {
    return make_solid_texture(2, 2, static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                              static_cast<std::uint8_t>(c[2]));
  }

  // The colour at the middle of a slot.
  Rgb at(int slot) const {
    std::array<std::uint8_t, 4> px{};
    glReadPixels(slot * kSlot + kSlot / 2, kSlot / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return {px[0], px[1], px[2]};
  }

  GlTestWindow window_;
  std::unique_ptr<GlDevice> device_;
};

// Each variant of the lit shader keeps its own uniforms: a colour skipped because another
// variant was last handed it would leave this one drawing its old colour.
TEST_F(GlDeviceStateTest, EachShaderVariantDrawsTheColourItIsHandedAfterAnotherDrew) {
  const Texture white = picture({255, 255, 255});
  begin();
  const unsigned textured = device_->texture(white);
  device_->draw_mesh(MeshShape::Quad, flat(0, kRed));
  device_->draw_mesh(MeshShape::Quad, flat(1, kGreen, textured));
  device_->draw_mesh(MeshShape::Quad, flat(2, kGreen));
  device_->draw_mesh(MeshShape::Quad, flat(3, kGreen));
  device_->draw_mesh(MeshShape::Quad, flat(4, kBlue, textured));
  device_->draw_mesh(MeshShape::Quad, flat(5, kRed));
  EXPECT_EQ(at(0), kRed);
  EXPECT_EQ(at(1), kGreen);
  EXPECT_EQ(at(2), kGreen);
  EXPECT_EQ(at(3), kGreen);
  EXPECT_EQ(at(4), kBlue);
  EXPECT_EQ(at(5), kRed);
}

// GL unbinds a texture it deletes, and a browser's WebGL hands the name to the next one made
// (Mesa here does not, so this shows the upload and the binds around a freed picture, and the
// name's reuse only where it happens): each picture is drawn as itself.
TEST_F(GlDeviceStateTest, APictureMadeAfterAnotherWasFreedIsDrawnAsItself) {
  Texture red = picture(kRed);
  begin();
  device_->draw_mesh(MeshShape::Quad, flat(0, {255, 255, 255}, device_->texture(red)));
  red.reset();
  device_->collect_garbage();
  ASSERT_EQ(device_->cached_textures(), 0u);
  const Texture green = picture(kGreen);
  device_->draw_mesh(MeshShape::Quad, flat(1, {255, 255, 255}, device_->texture(green)));
  const Texture blue = picture(kBlue);
  device_->draw_mesh(MeshShape::Quad, flat(2, {255, 255, 255}, device_->texture(blue)));
  device_->draw_mesh(MeshShape::Quad, flat(3, {255, 255, 255}, device_->texture(green)));
  EXPECT_EQ(at(0), kRed);
  EXPECT_EQ(at(1), kGreen);
  EXPECT_EQ(at(2), kBlue);
  EXPECT_EQ(at(3), kGreen);
}

// Single and instanced draws of one shape take turns: each draws all it is handed and nothing
// more, whichever came before it.
TEST_F(GlDeviceStateTest, SingleAndInstancedDrawsOfOneShapeTakeTurns) {
  const auto instance = [](int slot, Rgb c) { return Instance{slot_model(slot), flat(slot, c).color}; };
  begin();
  SurfaceParams shared = flat(0, kRed);
  device_->draw_mesh(MeshShape::Quad, flat(0, kRed));
  device_->draw_instanced(MeshShape::Quad, {instance(1, kGreen), instance(2, kBlue)}, shared);
  device_->draw_mesh(MeshShape::Quad, flat(3, kBlue));
  device_->draw_instanced(MeshShape::Quad, {instance(4, kRed)}, shared);
  device_->draw_mesh(MeshShape::Box, flat(5, kGreen));
  EXPECT_EQ(at(0), kRed);
  EXPECT_EQ(at(1), kGreen);
  EXPECT_EQ(at(2), kBlue);
  EXPECT_EQ(at(3), kBlue);
  EXPECT_EQ(at(4), kRed);
  EXPECT_EQ(at(5), kGreen);
}

// Frame after frame the 3D and 2D halves hand the same context back and forth (programs,
// pictures, samplers, vertex arrays); a slot left black or in the other half's colour shows a
// binding the other half left behind being taken as its own.
TEST_F(GlDeviceStateTest, FramesOf3dThen2dDrawEveryPartInEveryFrame) {
  const Texture red = picture(kRed);
  const Texture blue = picture(kBlue);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    begin();
    const Rgb first = frame % 2 == 0 ? kGreen : kBlue;
    device_->draw_mesh(MeshShape::Quad, flat(0, first));
    device_->draw_mesh(MeshShape::Quad, flat(1, {255, 255, 255}, device_->texture(red)));
    device_->begin_2d(kWidth, kHeight);
    device_->quad(2 * kSlot, 0, 3 * kSlot, kSlot, Color::white(), device_->texture(blue));
    device_->quad(3 * kSlot, 0, 4 * kSlot, kSlot, {0, 1, 0, 1}, 0);
    device_->flush_2d();
    EXPECT_EQ(at(0), first);
    EXPECT_EQ(at(1), kRed);
    EXPECT_EQ(at(2), kBlue);
    EXPECT_EQ(at(3), kGreen);
    EXPECT_EQ(at(4), kBlack);
  }
}

// The offscreen picture is shown from what end_offscreen hands back: each time, what was drawn
// into the target since its begin_offscreen, while a picture shown before stays as it was.
TEST_F(GlDeviceStateTest, TheOffscreenPictureShowsWhatWasLastDrawnIntoIt) {
  SceneLighting lighting;
  lighting.fog_start = 1000;
  lighting.fog_end = 2000;
  const auto draw_offscreen = [&](Rgb c) {
    device_->begin_offscreen(kSlot, kSlot);
    glViewport(0, 0, kSlot, kSlot);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    device_->begin_3d(Mat4::orthographic(0, kSlot, 0, kSlot, -1, 1), {0, 0, -1}, lighting);
    device_->draw_mesh(MeshShape::Quad, flat(0, c));
    const unsigned picture = device_->end_offscreen();
    glViewport(0, 0, kWidth, kHeight);
    return picture;
  };
  const auto show = [&](int slot, unsigned picture) {
    device_->begin_2d(kWidth, kHeight);
    device_->quad(static_cast<float>(slot * kSlot), 0, static_cast<float>((slot + 1) * kSlot), kSlot, Color::white(),
                  picture);
    device_->flush_2d();
  };
  begin();
  show(0, draw_offscreen(kRed));
  show(1, draw_offscreen(kGreen));
  const unsigned blue = draw_offscreen(kBlue);
  show(2, blue);
  show(3, blue);
  EXPECT_EQ(at(0), kRed);
  EXPECT_EQ(at(1), kGreen);
  EXPECT_EQ(at(2), kBlue);
  EXPECT_EQ(at(3), kBlue);
}

}  // namespace
}  // namespace pitlane::app
