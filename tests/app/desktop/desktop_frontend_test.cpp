#include "app/desktop/desktop_frontend.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/minimap/minimap.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

// Draws through the real window, GL and PNG path and reads the picture back. Runs anywhere
// SDL can open a window: an X server, or SDL's offscreen driver (EGL) when there is none.
class DesktopFrontendTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 360;

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // tests never need the sound device
    if (!DesktopFrontend::display_available()) GTEST_SKIP() << "no display";
    shot_ = dir_ / "shot.png";
  }

  struct Pixel {
    int r, g, b;
  };

  // Opens a front end on the world, draws once, and keeps the picture.
  void capture() {
    DesktopFrontend frontend(world_.rt());
    std::string error;
    ASSERT_TRUE(frontend.open(kWidth, kHeight, error)) << error;
    ASSERT_TRUE(frontend.save_screenshot(shot_)) << frontend.last_error();
    read_shot();
  }

  // Keeps the picture last written to shot_.
  void read_shot() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, shot_.c_str()), 0);
    image.format = PNG_FORMAT_RGBA;
    pixels_.resize(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr), 0);
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
  }

  // x, y in pixels from the bottom-left corner (the UI's orientation).
  Pixel at(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
        4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

  // A camera that clears to black, so anything drawn over it shows.
  void black_backdrop() {
    GameObject& cam = world_->create_object("MainCamera");
    cam.add_component<Camera>().clear_color = {0, 0, 0, 1};
  }

  GameObject& canvas(int order = 0) {
    GameObject& c = world_->create_object("Canvas");
    c.add_component<Canvas>().sorting_order = order;
    return c;
  }

  // A coloured element anchored at the bottom-left corner, in reference units.
  Image& panel(GameObject& parent, Vec2 offset, Vec2 size, Color color) {
    GameObject& o = world_->create_object("Panel", &parent.transform());
    auto& rt = o.add_component<RectTransform>();
    rt.anchor_min = rt.anchor_max = {0, 0};
    rt.pivot = {0, 0};
    rt.offset = offset;
    rt.size = size;
    Image& image = o.add_component<Image>();
    image.color = color;
    return image;
  }

  testing::World world_;
  pitlane::testing::TempDir dir_;  // a fresh one per test, removed with it
  std::filesystem::path shot_;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

TEST_F(DesktopFrontendTest, ScreenshotHasTheWindowSizeAndTheCameraClearColour) {
  GameObject& cam = world_->create_object("MainCamera");
  cam.add_component<Camera>().clear_color = {0, 0, 1, 1};
  capture();
  EXPECT_EQ(width_, kWidth);
  EXPECT_EQ(height_, kHeight);
  const Pixel p = at(5, 5);
  EXPECT_LT(p.r, 10);
  EXPECT_LT(p.g, 10);
  EXPECT_GT(p.b, 245);
}

TEST_F(DesktopFrontendTest, BoxInFrontOfTheCameraFillsTheMiddleNotTheEdges) {
  GameObject& cam = world_->create_object("MainCamera");
  cam.transform().set_position({0, 0, -10});
  cam.add_component<Camera>().clear_color = {0, 0, 0, 1};
  GameObject& box = world_->create_object("Box");
  auto& r = box.add_component<Renderer>();
  r.size = {2, 2, 2};
  r.material.color = {1, 0, 0, 1};
  // Off to the camera's right: the world's +X must show on the right of the picture.
  GameObject& marker = world_->create_object("Marker");
  marker.transform().set_position({4, 0, 0});
  auto& m = marker.add_component<Renderer>();
  m.mesh = MeshKind::Sphere;
  m.size = {1, 1, 1};
  m.material.color = {0, 1, 0, 1};
  capture();
  const Pixel middle = at(kWidth / 2, kHeight / 2);
  EXPECT_GT(middle.r, 60);
  EXPECT_LT(middle.g, 20);
  const Pixel corner = at(2, kHeight - 3);
  EXPECT_LT(corner.r + corner.g + corner.b, 10);
  // The green sphere: right half of the picture, none on the left.
  int right_green = 0;
  int left_green = 0;
  for (int x = 0; x < kWidth; ++x) {
    const Pixel p = at(x, kHeight / 2);
    if (p.g > 60 && p.r < 30) (x > kWidth / 2 ? right_green : left_green)++;
  }
  EXPECT_GT(right_green, 5);
  EXPECT_EQ(left_green, 0);
}

// Plain-colour surfaces take a program that reads no picture; a surface with a picture must
// still show it, and one without must still show its colour, side by side in one view.
TEST_F(DesktopFrontendTest, PicturedAndPlainSurfacesEachShowWhatTheyAre) {
  GameObject& cam = world_->create_object("MainCamera");
  cam.transform().set_position({0, 0, -10});
  cam.add_component<Camera>().clear_color = {0, 0, 0, 1};
  // Half red, half blue: the box's front face shows both.
  auto picture = std::make_shared<Picture>();
  picture->width = 8;
  picture->height = 1;
  for (int x = 0; x < picture->width; ++x) {
    const bool red = x < picture->width / 2;
    picture->rgba.insert(picture->rgba.end(),
                         {static_cast<std::uint8_t>(red ? 255 : 0), 0, static_cast<std::uint8_t>(red ? 0 : 255), 255});
  }
  GameObject& pictured = world_->create_object("Pictured");
  pictured.transform().set_position({-2.5f, 0, 0});
  auto& p = pictured.add_component<Renderer>();
  p.size = {3, 3, 3};
  p.material.main_texture = picture;
  GameObject& plain = world_->create_object("Plain");
  plain.transform().set_position({2.5f, 0, 0});
  auto& q = plain.add_component<Renderer>();
  q.size = {3, 3, 3};
  q.material.color = {0, 1, 0, 1};
  capture();
  // Along the middle row: red then blue on the left box, green on the right one.
  int red = 0, blue = 0, green_left = 0, green_right = 0;
  for (int x = 0; x < kWidth; ++x) {
    const Pixel c = at(x, kHeight / 2);
    const bool left = x < kWidth / 2;
    if (c.r > 60 && c.g < 30 && c.b < 30 && left) ++red;
    if (c.b > 60 && c.r < 30 && c.g < 30 && left) ++blue;
    if (c.g > 60 && c.r < 30 && c.b < 30) ++(left ? green_left : green_right);
  }
  EXPECT_GT(red, 20) << "the pictured box shows its picture";
  EXPECT_GT(blue, 20) << "the pictured box shows its picture";
  EXPECT_GT(green_right, 20) << "the plain box shows its colour";
  EXPECT_EQ(green_left, 0);
}

// The minimap's picture is kept for a few frames and then redrawn: what it shows then is the
// world of the frame it is redrawn in, not the one it was last drawn in.
TEST_F(DesktopFrontendTest, TheMinimapShowsTheWorldOfTheFrameItIsRedrawnIn) {
  black_backdrop();
  GameObject& map = world_->create_object("Map");
  map.transform().set_position({0, 60, 0});
  map.add_component<Minimap>().view_size = 30;
  GameObject& thing = world_->create_object("Thing");
  auto& marker = thing.add_component<MinimapMarker>();
  marker.size = 12;
  marker.color = {1, 0, 0, 1};
  DesktopFrontend frontend(world_.rt());
  std::string error;
  ASSERT_TRUE(frontend.open(kWidth, kHeight, error)) << error;
  // The map's inset in the top-right corner: a third of the height less the margin, square.
  const auto red_in_map = [&] {
    const int side = kHeight * 3 / 10;
    int red = 0;
    for (int y = kHeight - side; y < kHeight - 8; ++y) {
      for (int x = kWidth - side; x < kWidth - 8; ++x) {
        const Pixel p = at(x, y);
        if (p.r > 200 && p.g < 40 && p.b < 40) ++red;
      }
    }
    return red;
  };
  // Each step: where the marker is, and whether the frames since leave the picture due.
  const struct {
    Vec3 position;
    bool shown;
  } steps[] = {{{0, 0, 0}, true}, {{500, 0, 0}, false}, {{0, 0, 0}, true}, {{500, 0, 0}, false}};
  for (const auto& step : steps) {
    thing.transform().set_position(step.position);
    world_.run_frames(8);
    ASSERT_TRUE(frontend.save_screenshot(shot_)) << frontend.last_error();
    read_shot();
    if (step.shown) {
      EXPECT_GT(red_in_map(), 40) << "marker at " << step.position.x;
    } else {
      EXPECT_EQ(red_in_map(), 0) << "marker at " << step.position.x;
    }
  }
}

TEST_F(DesktopFrontendTest, UiIsLaidOutInTheReferenceSpaceFromTheBottomLeft) {
  black_backdrop();
  GameObject& c = canvas();
  // 200 x 100 reference units at (100, 50): on a 640 x 360 window, half that in pixels.
  panel(c, {100, 50}, {200, 100}, {1, 1, 0, 1});
  capture();
  const Pixel inside = at(100, 50);  // reference (200, 100), the middle of the panel
  EXPECT_GT(inside.r, 245);
  EXPECT_GT(inside.g, 245);
  EXPECT_LT(inside.b, 10);
  const Pixel above = at(100, 110);                // reference y 220: above the panel
  const Pixel left = at(40, 50);                   // reference x 80: left of it
  const Pixel top_mirror = at(100, kHeight - 50);  // where a flipped y would put it
  for (const Pixel& p : {above, left, top_mirror}) EXPECT_LT(p.r + p.g, 20);
}

TEST_F(DesktopFrontendTest, HiddenCanvasesGroupsAndHigherSortingOrder) {
  black_backdrop();
  // Sorting order: the higher canvas is drawn on top even though it was made first.
  GameObject& top = canvas(5);
  panel(top, {0, 0}, {200, 200}, {0, 1, 0, 1});
  GameObject& bottom = canvas(0);
  panel(bottom, {0, 0}, {400, 400}, {1, 0, 0, 1});
  // A disabled canvas and a zero-alpha group draw nothing.
  GameObject& off = canvas(9);
  panel(off, {600, 0}, {100, 100}, {1, 1, 1, 1});
  off.get_component<Canvas>()->set_enabled(false);
  GameObject& faded = canvas(9);
  faded.add_component<CanvasGroup>().alpha = 0;
  panel(faded, {800, 0}, {100, 100}, {1, 1, 1, 1});
  capture();
  const Pixel overlap = at(50, 50);  // reference (100, 100): both panels
  EXPECT_GT(overlap.g, 245);
  EXPECT_LT(overlap.r, 10);
  const Pixel lower_only = at(150, 150);  // reference (300, 300): only the red one
  EXPECT_GT(lower_only.r, 245);
  const Pixel disabled = at(325, 25);
  const Pixel transparent = at(425, 25);
  EXPECT_LT(disabled.r + disabled.g + disabled.b, 10);
  EXPECT_LT(transparent.r + transparent.g + transparent.b, 10);
}

TEST_F(DesktopFrontendTest, HorizontalFillDrawsOnlyItsShare) {
  black_backdrop();
  GameObject& c = canvas();
  Image& bar = panel(c, {0, 0}, {400, 40}, {0, 1, 0, 1});
  bar.type = ImageType::Filled;
  bar.fill_method = FillMethod::Horizontal;
  bar.set_fill_amount(0.25f);
  capture();
  EXPECT_GT(at(20, 10).g, 245);  // reference x 40: inside the first quarter
  EXPECT_LT(at(80, 10).g, 10);   // reference x 160: past it
}

// Ends interactive play once the front end has said the sound device is missing, or after
// `limit` frames.
class QuitOnceSilent : public Component {
 public:
  static constexpr const char* kSuffix = "; playing without sound";
  int frames = 0;
  int frames_before_notice = -1;  // frames played before the line was seen
  int limit = 600;
  static bool is_notice(const LogEntry& e) {
    const std::string_view text = e.text;
    return text.size() >= std::strlen(kSuffix) && text.substr(text.size() - std::strlen(kSuffix)) == kSuffix;
  }
  void update() override {
    ++frames;
    const auto& lines = runtime().log().entries();
    if (std::any_of(lines.begin(), lines.end(), is_notice)) {
      frames_before_notice = frames;
      runtime().app().quit();
    } else if (frames >= limit) {
      runtime().app().quit();
    }
  }
};

TEST_F(DesktopFrontendTest, InteractivePlayGoesOnWithoutASoundDeviceAndSaysSoOnce) {
  // A sound driver that cannot be found: the device fails to open while the game plays.
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string kept = before != nullptr ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  world_.rt().app().settings().set("display.menu_fps", "0");  // no frame cap: a quick test
  auto& quitter = world_->create_object("Quitter").add_component<QuitOnceSilent>();
  int status = -1;
  {
    DesktopFrontend frontend(world_.rt());
    std::string error;
    ASSERT_TRUE(frontend.open(kWidth, kHeight, error)) << error;
    status = frontend.run_interactive();
  }
  if (before != nullptr) {
    setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_EQ(status, 0);
  ASSERT_GT(quitter.frames_before_notice, 0) << "no line said the game plays without sound";
  const auto& lines = world_.log().entries();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), QuitOnceSilent::is_notice), 1);
}

TEST_F(DesktopFrontendTest, AWindowOpenedBeforeItsGameDrawsOnceTheGameIsAttached) {
  // The game sets itself up on another thread while the window opens: until the two meet,
  // there is nothing to draw or play, and the calls say so instead of drawing garbage.
  GameObject& cam = world_->create_object("MainCamera");
  cam.add_component<Camera>().clear_color = {0, 1, 0, 1};
  DesktopFrontend frontend;
  std::string error;
  ASSERT_TRUE(frontend.open(kWidth, kHeight, error)) << error;
  EXPECT_FALSE(frontend.present());
  EXPECT_EQ(frontend.run_interactive(), 1);
  EXPECT_FALSE(frontend.save_screenshot(shot_));
  EXPECT_FALSE(frontend.last_error().empty());

  frontend.attach(world_.rt());
  ASSERT_TRUE(frontend.save_screenshot(shot_)) << frontend.last_error();
  read_shot();
  EXPECT_EQ(width_, kWidth);
  const Pixel p = at(kWidth / 2, kHeight / 2);
  EXPECT_GT(p.g, 245);
  EXPECT_LT(p.r + p.b, 20);
}

TEST_F(DesktopFrontendTest, SaveScreenshotFailsWithoutAWindowAndOnABadPath) {
  DesktopFrontend closed(world_.rt());
  EXPECT_FALSE(closed.save_screenshot(shot_));
  EXPECT_FALSE(closed.last_error().empty());
  DesktopFrontend frontend(world_.rt());
  std::string error;
  ASSERT_TRUE(frontend.open(kWidth, kHeight, error)) << error;
  EXPECT_FALSE(frontend.save_screenshot("/nonexistent/dir/shot.png"));
  EXPECT_TRUE(frontend.present());
}

}  // namespace
}  // namespace pitlane::app
