#include "app/desktop/world_painter.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_device.h"
#include "app/desktop/mat4.h"
#include "app/desktop/ui_painter.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/gl_test_window.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

// The sun's shadows as they reach the screen: a real GL context, the painter drawing a small
// scene from above, pixels read back. The sun comes in slanted along +X, so a thing's shadow lies
// beside it on the ground where the camera sees it.
class WorldPainterShadowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr float kHeightAbove = 40;

  void SetUp() override {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no display";
    const std::string failure = window_.open("shadow test", kWidth, kHeight);
    ASSERT_TRUE(failure.empty()) << failure;
    device_ = std::make_unique<GlDevice>();
    std::string error;
    ASSERT_TRUE(device_->init(nullptr, error)) << error;
    painter_ = std::make_unique<WorldPainter>(*device_);

    GameObject& cam = world_->create_object("MainCamera");
    cam.transform().set_position({0, kHeightAbove, 0});
    cam.transform().set_rotation(Quat::euler(90, 0, 0));  // straight down, +X to the right
    Camera& c = cam.add_component<Camera>();
    c.clear_color = {0, 0, 0, 1};
    c.fog_start = 1000;
    c.fog_end = 2000;
    GameObject& sun = world_->create_object("Sun");
    sun.transform().set_rotation(Quat::look_rotation(Vec3{1, -1, 0}.normalized()));
    Light& l = sun.add_component<Light>();
    l.type = LightType::Directional;
    l.ambient = {0.3f, 0.3f, 0.3f, 1};
    GameObject& ground = world_->create_object("Ground");
    Renderer& g = ground.add_component<Renderer>();
    g.size = {80, 0.1f, 80};
    g.ground_layer = true;
    g.material.color = {0.8f, 0.8f, 0.8f, 1};
  }

  void TearDown() override {
    painter_.reset();
    device_.reset();
    window_.close();
  }

  // A block standing `height` above the ground at (x, z), its shadow `height` metres on along +X.
  GameObject& block(const char* name, float x, float z, float height) {
    GameObject& o = world_->create_object(name);
    o.transform().set_position({x, height, z});
    Renderer& r = o.add_component<Renderer>();
    r.size = {2, 0.5f, 2};
    r.material.color = {0.2f, 0.2f, 0.9f, 1};
    return o;
  }

  // One frame stepped and drawn; the picture kept.
  void draw() {
    world_.frame();
    painter_->paint(world_.rt(), kWidth, kHeight);
    pixels_.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }

  // Brightness (0..765) of the ground point (x, 0, z) on screen.
  int ground_at(float x, float z) const {
    const Mat4 vp = Mat4::perspective(60, static_cast<float>(kWidth) / kHeight, 0.3f, 1000) *
                    Mat4::view({0, kHeightAbove, 0}, Quat::euler(90, 0, 0));
    const Vec3 p = vp.transform_point({x, 0.05f, z});
    const int px = static_cast<int>((p.x * 0.5f + 0.5f) * kWidth);
    const int py = static_cast<int>((p.y * 0.5f + 0.5f) * kHeight);
    EXPECT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << x << "," << z;
    const std::size_t i = (static_cast<std::size_t>(py) * kWidth + static_cast<std::size_t>(px)) * 4;
    return pixels_[i] + pixels_[i + 1] + pixels_[i + 2];
  }
  bool shaded(float x, float z) const { return ground_at(x, z) < lit_ * 3 / 4; }

  testing::World world_;
  GlTestWindow window_;
  std::unique_ptr<GlDevice> device_;
  std::unique_ptr<WorldPainter> painter_;
  std::vector<std::uint8_t> pixels_;
  int lit_ = 0;  // brightness of open ground in the sun
};

// A car drives across the view frame by frame: its shadow goes with it every frame, and is gone
// from where it was, while what stands still is drawn into the map once and keeps its shadow.
// When a still thing is moved, the map is drawn again and its shadow moves too.
TEST_F(WorldPainterShadowTest, AMovingCarsShadowFollowsItWhileTheKeptMapStays) {
  GameObject& car = block("Car", -8, -6, 2);
  car.set_tag("Car");
  GameObject& hut = block("Hut", 4, 8, 3);

  draw();
  lit_ = ground_at(-14, 0);
  ASSERT_GT(lit_, 200) << "the open ground is lit";
  EXPECT_TRUE(shaded(-6, -6)) << "the car's shadow, 2 m on from it";
  EXPECT_TRUE(shaded(7, 8)) << "the hut's shadow, 3 m on from it";
  const std::uint64_t kept = painter_->shadow_redraws();
  EXPECT_GE(kept, 1u);

  for (int step = 1; step <= 5; ++step) {
    const float x = -8 + 5.0f * static_cast<float>(step);
    car.transform().set_position({x, 2, -6});
    draw();
    EXPECT_TRUE(shaded(x + 2, -6)) << "step " << step << ": the shadow under the car now";
    EXPECT_FALSE(shaded(x - 3, -6)) << "step " << step << ": where the shadow was a frame ago";
    EXPECT_TRUE(shaded(7, 8)) << "step " << step << ": the hut's shadow";
  }
  EXPECT_EQ(painter_->shadow_redraws(), kept) << "what stands still is not drawn again for a moving car";

  hut.transform().set_position({-4, 3, 8});
  draw();
  EXPECT_GT(painter_->shadow_redraws(), kept) << "a still thing moved: the map is drawn again";
  EXPECT_TRUE(shaded(-1, 8)) << "the hut's shadow in its new place";
  EXPECT_FALSE(shaded(7, 8)) << "nor in its old one";
}

// The same small scene, with parts of the screen promised to the UI.
using WorldPainterCoverTest = WorldPainterShadowTest;

// Where the UI will paint opaque, the world is not drawn at all (the clear colour stays); the
// rest of the view is drawn as ever, and a cover taken away gives the world back at once.
TEST_F(WorldPainterCoverTest, TheWorldIsLeftUndrawnExactlyWhereTheCoverLies) {
  const auto brightness = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return pixels_[i] + pixels_[i + 1] + pixels_[i + 2];
  };
  draw();
  ASSERT_GT(brightness(kWidth / 4, kHeight / 2), 200) << "the ground fills the view";

  painter_->set_cover({{0, 0, kWidth / 2, kHeight}, {kWidth - 20, kHeight - 20, 50, 50}});
  draw();
  EXPECT_LT(brightness(kWidth / 4, kHeight / 2), 10) << "under the cover: the clear colour";
  EXPECT_LT(brightness(kWidth / 2 - 1, 0), 10) << "the cover's last column";
  EXPECT_GT(brightness(kWidth / 2, kHeight / 2), 200) << "the first column past it: the world";
  EXPECT_LT(brightness(kWidth - 1, kHeight - 1), 10) << "a cover running off the screen still covers";
  EXPECT_GT(brightness(kWidth - 21, kHeight - 21), 200);

  painter_->set_cover({});
  draw();
  EXPECT_GT(brightness(kWidth / 4, kHeight / 2), 200) << "no cover: the world again";
}

// Only what the UI paints opaque over every pixel of its rect may cover the world: anything
// see-through, partly drawn or hidden would show the world's hole.
TEST_F(WorldPainterCoverTest, TheUiCoversOnlyWithWhatItPaintsOpaque) {
  FontAtlas font;
  UiPainter ui(*device_, font);
  auto see_through = std::make_shared<Picture>(*make_solid_texture(2, 2, 255, 255, 255));
  see_through->rgba[7] = 128;  // one texel half see-through
  const Texture solid = make_solid_texture(2, 2, 10, 20, 30);
  struct Case {
    const char* name;
    std::function<void(GameObject& canvas, GameObject& panel, Image& image)> set_up;
    bool covers;
  };
  const Case cases[] = {
      {"a plain opaque image", [](GameObject&, GameObject&, Image&) {}, true},
      {"a picture with no see-through texel", [&](GameObject&, GameObject&, Image& i) { i.sprite.texture = solid; },
       true},
      {"a picture with one see-through texel",
       [&](GameObject&, GameObject&, Image& i) { i.sprite.texture = see_through; }, false},
      {"a colour not quite opaque", [](GameObject&, GameObject&, Image& i) { i.color.a = 0.99f; }, false},
      {"a group fading it", [](GameObject& c, GameObject&, Image&) { c.add_component<CanvasGroup>().alpha = 0.5f; },
       false},
      {"a filled image (only its share is drawn)",
       [](GameObject&, GameObject&, Image& i) {
         i.type = ImageType::Filled;
         i.set_fill_amount(1);
       },
       false},
      {"a disabled image", [](GameObject&, GameObject&, Image& i) { i.set_enabled(false); }, false},
      {"an inactive object", [](GameObject&, GameObject& p, Image&) { p.set_active(false); }, false},
      {"a disabled canvas", [](GameObject& c, GameObject&, Image&) { c.get_component<Canvas>()->set_enabled(false); },
       false},
      {"a button that cannot be pressed (drawn dimmed)",
       [](GameObject&, GameObject& p, Image&) { p.add_component<Button>().interactable = false; }, false},
      {"a button that can", [](GameObject&, GameObject& p, Image&) { p.add_component<Button>(); }, true},
  };
  std::vector<ScreenRect> cover;
  for (const Case& c : cases) {
    GameObject& canvas = world_->create_object("Canvas");
    canvas.add_component<Canvas>();
    GameObject& panel = world_->create_object("Panel", &canvas.transform());
    auto& rt = panel.add_component<RectTransform>();
    rt.anchor_min = rt.anchor_max = {0, 0};
    rt.pivot = {0, 0};
    // In reference units: a quarter of the screen's size on this 320 x 240 window, so the
    // pixel bounds are 25.25 .. 100.25 across and 20.33 .. 80.33 up.
    rt.offset = {101, 61};
    rt.size = {300, 180};
    Image& image = panel.add_component<Image>();
    image.color = {0.3f, 0.4f, 0.5f, 1};
    c.set_up(canvas, panel, image);
    world_.frame();
    ui.opaque_cover(world_.rt(), kWidth, kHeight, cover);
    if (c.covers) {
      ASSERT_EQ(cover.size(), 1u) << c.name;
      // Only whole pixels whose centres the panel holds.
      EXPECT_EQ(cover[0].x, 26) << c.name;
      EXPECT_EQ(cover[0].w, 100 - 26) << c.name;
      EXPECT_EQ(cover[0].y, 21) << c.name;
      EXPECT_EQ(cover[0].h, 80 - 21) << c.name;
    } else {
      EXPECT_TRUE(cover.empty()) << c.name;
    }
    canvas.set_active(false);
  }
}

}  // namespace
}  // namespace pitlane::app
