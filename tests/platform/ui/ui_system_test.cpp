/*
 * Checks which button a click reaches once canvases, sorting order, sibling order, groups and
 * covering images have had their say, and how buttons are looked up and listed. The fixture stacks
 * two canvases with one button each on the same spot. Every button made by the fixture writes its
 * name into a shared list when pressed, and click() empties that list, sends the point through the
 * UiSystem and returns the name found there. A test changes the state of the scene and compares
 * that name, where an empty string means no press.
 */
#include "platform/ui/ui_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::World;

// Two canvases, each with a button over the screen centre; a click there must pick one.
class ClickRoutingTest : public ::testing::Test {
 public:
  // Both canvases have order 0, so creation order breaks the tie and "High", made second, lies on
  // top. Tests that expect "High" by default rely on this order.
  ClickRoutingTest() {
    low_canvas = &make_canvas("LowCanvas", 0);
    high_canvas = &make_canvas("HighCanvas", 0);
    low = &make_button(*low_canvas, "Low");
    high = &make_button(*high_canvas, "High");
  }

  Canvas& make_canvas(const char* name, int order) {
    auto& c = world->create_object(name).add_component<Canvas>();
    c.sorting_order = order;
    return c;
  }
  // The default rectangle spans 540 to 740 by 310 to 410, so its centre is the default click point
  // (640, 360). Zero anchors and pivot make the rectangle count from the parent's bottom left
  // corner.
  Button& make_button(Component& parent, const char* name, Rect rect = {540, 310, 200, 100}) {
    GameObject& o = world->create_object(name, &parent.transform());
    auto& rt = o.add_component<RectTransform>();
    rt.anchor_min = rt.anchor_max = {0, 0};
    rt.pivot = {0, 0};
    rt.offset = {rect.x, rect.y};
    rt.size = {rect.width, rect.height};
    o.add_component<Image>();
    auto& b = o.add_component<Button>();
    // The callback keeps the name as a bare pointer, so callers must pass a string that outlives
    // the button, as the literals here do. The text with "()" is a label for the listener, which
    // find_button can also search for.
    b.on_click(std::string(name) + "()", [this, name] { pressed.emplace_back(name); });
    return b;
  }
  std::string click(Vec2 at = {640, 360}) {
    pressed.clear();
    const bool hit = ui().click(at);
    // The return value of the UiSystem must agree with the callbacks: true exactly when at least
    // one of them ran.
    EXPECT_EQ(hit, !pressed.empty());
    return pressed.empty() ? "" : pressed.back();
  }
  UiSystem& ui() { return world->service<UiSystem>(); }

  World world;
  Canvas* low_canvas = nullptr;
  Canvas* high_canvas = nullptr;
  Button* low = nullptr;
  Button* high = nullptr;
  std::vector<std::string> pressed;
};

TEST_F(ClickRoutingTest, TheTopmostPressableButtonUnderThePointGetsTheClick) {
  struct Case {
    const char* what;
    std::function<void(ClickRoutingTest&)> setup;
    const char* expected;  // "" for no press
  };
  // Rows that expect "Low" show that the top button was passed over. Rows that expect an empty
  // string show either that something stopped the click or that no button could take it.
  const Case cases[] = {
      {"equal orders: the later canvas is on top", [](ClickRoutingTest&) {}, "High"},
      {"a higher sorting order wins over creation order", [](ClickRoutingTest& t) { t.low_canvas->sorting_order = 5; },
       "Low"},
      {"a disabled canvas takes no clicks", [](ClickRoutingTest& t) { t.high_canvas->set_enabled(false); }, "Low"},
      {"an inactive canvas object takes no clicks",
       [](ClickRoutingTest& t) { t.high_canvas->game_object().set_active(false); }, "Low"},
      {"a non-interactable button lets the click through", [](ClickRoutingTest& t) { t.high->interactable = false; },
       "Low"},
      {"an inactive button is never hit", [](ClickRoutingTest& t) { t.high->game_object().set_active(false); }, "Low"},
      {"a disabled button component leaves a plain picture that covers what is beneath",
       [](ClickRoutingTest& t) { t.high->set_enabled(false); }, ""},
      {"a group that is not interactable lets the click through",
       [](ClickRoutingTest& t) { t.high_canvas->game_object().add_component<CanvasGroup>().interactable = false; },
       "Low"},
      {"a group faded out to nothing lets the click through",
       [](ClickRoutingTest& t) { t.high_canvas->game_object().add_component<CanvasGroup>().alpha = 0; }, "Low"},
      {"a half-faded group still takes clicks",
       [](ClickRoutingTest& t) { t.high_canvas->game_object().add_component<CanvasGroup>().alpha = 0.5f; }, "High"},
      {"nothing pressable: no press",
       [](ClickRoutingTest& t) {
         t.high->interactable = false;
         t.low->interactable = false;
       },
       ""},
      {"both canvases disabled",
       [](ClickRoutingTest& t) {
         t.high_canvas->set_enabled(false);
         t.low_canvas->set_enabled(false);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickRoutingTest& self = *this;
    // Fresh state for each case.
    low_canvas->sorting_order = high_canvas->sorting_order = 0;
    // The rows share one world, so whatever an earlier row switched off or added is undone here.
    // Groups are removed at once because no frame runs between rows, and one left with alpha 0
    // would spoil those that follow.
    for (Canvas* cv : {low_canvas, high_canvas}) {
      cv->set_enabled(true);
      cv->game_object().set_active(true);
      for (auto* g : cv->game_object().get_components<CanvasGroup>()) world->destroy_immediate(*g);
    }
    for (Button* b : {low, high}) {
      b->interactable = true;
      b->set_enabled(true);
      b->game_object().set_active(true);
    }
    c.setup(self);
    EXPECT_EQ(click(), c.expected);
  }
}

TEST_F(ClickRoutingTest, AClickOutsideEveryButtonPressesNothing) {
  EXPECT_EQ(click({10, 10}), "");
  // The button covers 540 up to but not including 540 + 200 = 740, so 739 is the last whole x that
  // hits it.
  EXPECT_EQ(click({740, 360}), "") << "the right edge belongs to what is beside the button";
  EXPECT_EQ(click({739, 360}), "High");
}

TEST_F(ClickRoutingTest, LaterSiblingsAndChildrenAreOnTopWithinACanvas) {
  Button& later = make_button(*high_canvas, "LaterSibling");
  EXPECT_EQ(click(), "LaterSibling");
  // The child's rectangle counts from High's corner: 540 + 60 = 600 and 310 + 30 = 340, so it
  // covers 600 to 650 by 340 to 390. The point (610, 350) lies in both buttons, (560, 320) in High
  // alone.
  Button& child = make_button(*high, "ChildOfHigh", {60, 30, 50, 50});  // laid out inside High
  (void)child;
  EXPECT_EQ(click({610, 350}), "LaterSibling") << "a later sibling covers the earlier one's children too";
  later.game_object().set_active(false);
  EXPECT_EQ(click({610, 350}), "ChildOfHigh");
  EXPECT_EQ(click({560, 320}), "High");
}

TEST_F(ClickRoutingTest, APanelOverTheMenuStopsClicksButTheButtonsLabelDoesNot) {
  // The label inside the top button is not a raycast target; the icon inside it is part of it.
  GameObject& label = world->create_object("Label", &high->transform());
  label.add_component<RectTransform>().stretch_to_parent();
  label.add_component<Text>().text = "Play";
  EXPECT_EQ(click(), "High");
  GameObject& icon = world->create_object("Icon", &high->transform());
  icon.add_component<RectTransform>().stretch_to_parent();
  icon.add_component<Image>();
  EXPECT_EQ(click(), "High") << "an image inside a button presses that button";

  // As the newest sibling in the upper canvas, the panel lies above High and above everything in
  // the lower canvas. It has no button, so its image takes the click and nothing is pressed.
  GameObject& panel = world->create_object("pnLevelComplete", &high_canvas->transform());
  panel.add_component<RectTransform>().stretch_to_parent();
  auto& backdrop = panel.add_component<Image>();
  EXPECT_EQ(click(), "") << "the panel covers both buttons";
  backdrop.raycast_target = false;
  EXPECT_EQ(click(), "High");
  backdrop.raycast_target = true;
  // The image is a raycast target again at this point, so it is the group alone that lets the
  // click through.
  panel.add_component<CanvasGroup>().blocks_raycasts = false;
  EXPECT_EQ(click(), "High");
}

TEST_F(ClickRoutingTest, ADisabledNestedCanvasHidesItsButtons) {
  GameObject& nested_object = world->create_object("Nested", &high_canvas->transform());
  auto& nested = nested_object.add_component<Canvas>();
  // The nested canvas was created after High under the same parent, so its button lies on top
  // until it is hidden.
  make_button(nested, "InNested");
  EXPECT_EQ(click(), "InNested");
  nested.set_enabled(false);
  EXPECT_EQ(click(), "High");
  nested.set_enabled(true);
  high_canvas->set_enabled(false);
  EXPECT_EQ(click(), "Low") << "a disabled outer canvas hides what it holds";
}

TEST_F(ClickRoutingTest, ScreenPointsAreMappedOntoTheReferenceSpace) {
  // The screen is twice the reference size, so points are halved: (1280, 720) becomes (640, 360),
  // while (640, 360) becomes (320, 180), which is left of both buttons.
  ui().set_screen_size(2560, 1440);
  EXPECT_EQ(click({1280, 720}), "High");
  EXPECT_EQ(click({640, 360}), "");
  // At half the reference size points are doubled, and (320, 180) lands on the centre.
  ui().set_screen_size(640, 360);
  EXPECT_EQ(click({320, 180}), "High");
  const Vec2 back = ui().reference_to_screen(ui().screen_to_reference({123, 45}));
  EXPECT_FLOAT_EQ(back.x, 123);
  EXPECT_FLOAT_EQ(back.y, 45);
}

TEST_F(ClickRoutingTest, ButtonsAreFoundByObjectNameOrLabelVisibleOnesFirst) {
  EXPECT_EQ(ui().find_button("High"), high);
  // The lookup accepts the listener's label as well as the object name.
  EXPECT_EQ(ui().find_button("Low()"), low);
  EXPECT_EQ(ui().find_button("Nobody"), nullptr);

  // Two objects named alike: the visible one wins, the hidden one is still found alone.
  Button& hidden = make_button(*high_canvas, "btn_Next");
  Button& shown = make_button(*low_canvas, "btn_Next");
  hidden.game_object().set_active(false);
  EXPECT_EQ(ui().find_button("btn_Next"), &shown);
  shown.game_object().set_active(false);
  EXPECT_EQ(ui().find_button("btn_Next"), &hidden) << "scripts can find a button that is not shown";
  // Being found does not make a button pressable: press() on the inactive one reports false.
  EXPECT_FALSE(ui().find_button("btn_Next")->press());
}

TEST_F(ClickRoutingTest, VisibleButtonsAreListedInDrawingOrder) {
  high->interactable = false;
  Button& gone = make_button(*high_canvas, "Hidden");
  gone.game_object().set_active(false);
  std::vector<std::string> names;
  for (Button* b : ui().visible_buttons()) names.push_back(b->name());
  // The list runs from bottom to top, the reverse of the order in which clicks are offered.
  EXPECT_THAT(names, ElementsAre("Low", "High")) << "a non-interactable button is still seen";
  low_canvas->sorting_order = 1;
  names.clear();
  for (Button* b : ui().visible_buttons()) names.push_back(b->name());
  EXPECT_THAT(names, ElementsAre("High", "Low"));
  low_canvas->game_object().add_component<CanvasGroup>().alpha = 0;
  names.clear();
  for (Button* b : ui().visible_buttons()) names.push_back(b->name());
  EXPECT_THAT(names, ElementsAre("High")) << "faded out to nothing is not seen";
}

TEST_F(ClickRoutingTest, AClickThatDestroysTheSceneIsSafe) {
  // The second listener destroys the canvas that holds the button while its click is still being
  // handled. From then on high and high_canvas dangle, so the last step clicks by position and
  // touches neither.
  high->on_click("Leave()", [this] { world->destroy_immediate(high_canvas->game_object()); });
  EXPECT_EQ(click(), "High");
  EXPECT_EQ(click(), "Low");
}

}  // namespace
}  // namespace pitlane
