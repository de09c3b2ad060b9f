/*
 * Checks how a RectTransform turns anchors, size, offset and pivot into a rectangle on the 1280 by
 * 720 reference space. The fixture makes one canvas, and elements hang below it unless a test
 * names another parent. The tests then change layout fields or transform positions and read
 * screen_rect() straight after, with no frame run in between, so the result must follow the
 * current values. The last test covers the edges of Rect itself.
 */
#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "platform/ui/canvas.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

class RectTransformTest : public ::testing::Test {
 protected:
  RectTransformTest() { canvas = &world->create_object("Canvas").add_component<Canvas>(); }
  RectTransform& element(const char* name, Transform* parent = nullptr) {
    // A null parent means the fixture's canvas, so the reference space is what the element is laid
    // out against.
    return world->create_object(name, parent != nullptr ? parent : &canvas->transform()).add_component<RectTransform>();
  }
  World world;
  Canvas* canvas = nullptr;
};

TEST_F(RectTransformTest, LaysOutAgainstAnchorsInTheReferenceSpace) {
  struct Case {
    const char* what;
    Vec2 anchor_min, anchor_max, size, offset, pivot;
    Rect expected;
  };
  // Expected is x, y, width, height, with y growing upwards. For "centred" the anchor point is
  // (640, 360) and the pivot takes off half of 100 by 30, giving (590, 345). With split anchors
  // the size is added to the anchored span: 1280 - 40 = 1240 wide for the margin case.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 30}, {0, 0}, {0.5f, 0.5f}, {590, 345, 100, 30}},
      {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 30}, {10, -20}, {0.5f, 0.5f}, {600, 325, 100, 30}},
      {"top-right corner", {1, 1}, {1, 1}, {200, 100}, {-100, -50}, {0.5f, 0.5f}, {1080, 620, 200, 100}},
      {"bottom-left, pivot at its corner", {0, 0}, {0, 0}, {50, 50}, {20, 10}, {0, 0}, {20, 10, 50, 50}},
      {"full stretch", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0, 1280, 720}},
      {"stretch with a margin", {0, 0}, {1, 1}, {-40, -20}, {0, 0}, {0.5f, 0.5f}, {20, 10, 1240, 700}},
      {"top strip", {0, 1}, {1, 1}, {0, 80}, {0, -40}, {0.5f, 0.5f}, {0, 640, 1280, 80}},
  };
  for (const Case& c : cases) {
    RectTransform& rt = element(c.what);
    rt.anchor_min = c.anchor_min;
    rt.anchor_max = c.anchor_max;
    rt.size = c.size;
    rt.offset = c.offset;
    rt.pivot = c.pivot;
    EXPECT_EQ(rt.screen_rect(), c.expected) << c.what;
  }
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentRectThroughPlainObjects) {
  RectTransform& panel = element("Panel");
  panel.anchor_min = panel.anchor_max = {0, 0};
  panel.pivot = {0, 0};
  panel.size = {400, 200};
  panel.offset = {100, 50};
  // A holder without a RectTransform between panel and button is looked through.
  GameObject& holder = world->create_object("Holder", &panel.transform());
  RectTransform& button = element("Button", &holder.transform());
  button.anchor_min = button.anchor_max = {1, 1};
  button.size = {40, 20};
  button.offset = {-20, -10};
  EXPECT_EQ(button.parent_rect(), (Rect{100, 50, 400, 200}));
  // The panel's top right corner is (500, 250). The offset puts the button's centre at (480, 240),
  // and half its size comes off to give (460, 230).
  EXPECT_EQ(button.screen_rect(), (Rect{460, 230, 40, 20}));

  panel.offset = {0, 0};  // moving the panel moves what it holds
  EXPECT_EQ(button.screen_rect(), (Rect{360, 180, 40, 20}));
}

TEST_F(RectTransformTest, MovingTheTransformMovesTheElementAndWhatItHolds) {
  // The shop's flying coins: a layer over the whole canvas, a coin placed by world position.
  RectTransform& layer = element("parent");
  layer.stretch_to_parent();
  RectTransform& coin = element("rewardprefab(Clone)", &layer.transform());
  coin.anchor_min = coin.anchor_max = {0, 0};
  coin.size = {48, 48};
  coin.transform().set_position({640, 360, 0});
  EXPECT_EQ(coin.screen_rect().center(), (Vec2{640, 360})) << "world position is the place on the canvas";
  // The centred pivot takes 24 off each axis: 220 - 24 = 196 and 670 - 24 = 646. The z of 5 has no
  // effect on the rectangle.
  coin.transform().set_position({220, 670, 5});
  EXPECT_EQ(coin.screen_rect(), (Rect{196, 646, 48, 48}));

  // A sweep moves local x of a graphic inside a laid-out element.
  RectTransform& button = element("btn_Play");
  button.size = {200, 80};
  RectTransform& shine = element("shine", &button.transform());
  shine.size = {20, 80};
  const Rect before = shine.screen_rect();
  shine.transform().set_local_position({-180, 0, 0});
  EXPECT_EQ(shine.screen_rect().x, before.x - 180);
  button.transform().set_local_position({0, 100, 0});
  EXPECT_EQ(shine.screen_rect().y, before.y + 100) << "a moved parent carries its children";
}

TEST_F(RectTransformTest, TheCanvasObjectCoversTheReferenceSpace) {
  // On the canvas object itself the size is disregarded: 10 by 10 still reads as the whole
  // reference space.
  auto& own = canvas->game_object().add_component<RectTransform>();
  own.size = {10, 10};
  EXPECT_EQ(own.screen_rect(), Canvas::reference_rect());
  // With no canvas above it, an element falls back to the reference space as its parent rectangle.
  RectTransform& loose = world->create_object("NoCanvas").add_component<RectTransform>();
  loose.stretch_to_parent();
  EXPECT_EQ(loose.screen_rect(), Canvas::reference_rect());
}

// The left and bottom edges belong to a rectangle, the right and top edges do not. The point (100,
// 50) on the shared edge is therefore held by the right one alone.
TEST(RectTest, TouchingRectsNeverBothHoldAPoint) {
  const Rect left{0, 0, 100, 100};
  const Rect right{100, 0, 100, 100};
  EXPECT_TRUE(left.contains({0, 0}));
  EXPECT_FALSE(left.contains({100, 50}));
  EXPECT_TRUE(right.contains({100, 50}));
  EXPECT_FALSE(left.contains({50, 100}));
}

}  // namespace
}  // namespace pitlane
