/*
 * Checks key edges, axes, touches, tilt and the names of key codes. Presses, releases and setters
 * change an Input at once, and the frames in between make the edges fade while held keys and
 * touches remain. The first test takes its frames from a World and the Input inside it; the other
 * input tests use a bare Input with no runtime. The name tests turn key codes into text and back,
 * and check which spellings are refused.
 */
#include "platform/engine/input.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

struct Edges {
  bool down, held, up;
};

// The label is printed on failure, since every call fails on the same three lines here.
void expect_edges(const Input& in, KeyCode k, Edges e, const char* when) {
  EXPECT_EQ(in.get_key_down(k), e.down) << when;
  EXPECT_EQ(in.get_key(k), e.held) << when;
  EXPECT_EQ(in.get_key_up(k), e.up) << when;
}

TEST(Input, KeyEdgesLastOneFrameAndHoldingLastsUntilRelease) {
  testing::World world;
  Input& in = world->input();
  in.press(KeyCode::Space);
  // The press shows at once, before any frame has run.
  expect_edges(in, KeyCode::Space, {true, true, false}, "pressed");
  EXPECT_TRUE(in.any_key_down());
  world.frame();
  expect_edges(in, KeyCode::Space, {false, true, false}, "held a frame later");
  EXPECT_FALSE(in.any_key_down());
  in.press(KeyCode::Space);  // a repeat while held is no new press
  expect_edges(in, KeyCode::Space, {false, true, false}, "repeat");
  in.release(KeyCode::Space);
  // The key stops being held at the release itself, not at the end of the frame.
  expect_edges(in, KeyCode::Space, {false, false, true}, "released");
  world.frame();
  expect_edges(in, KeyCode::Space, {false, false, false}, "a frame after release");
  in.release(KeyCode::Space);
  // The key was already up, so a second release makes no new up edge.
  expect_edges(in, KeyCode::Space, {false, false, false}, "release of a key not held");
  // A tap inside one frame shows both edges in that frame.
  in.press(KeyCode::W);
  in.release(KeyCode::W);
  // Held is already false, yet the down edge survives the release until the frame ends.
  expect_edges(in, KeyCode::W, {true, false, true}, "tap");
  expect_edges(in, KeyCode::S, {false, false, false}, "other keys");
}

TEST(Input, AxesAreClampedAndDefaultToZero) {
  Input in;
  // An axis that was never set reads as zero and is no error.
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0);
  in.set_axis("Horizontal", 3);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1);
  in.set_axis("Vertical", -0.5f);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), -0.5f);
}

TEST(Input, TouchesFollowTheirIdsAndTheMouseIsOneMoreFingerWhileHeld) {
  Input in;
  std::vector<Touch> fingers;
  in.fingers(fingers);
  EXPECT_TRUE(fingers.empty());
  in.set_touch(3, {10, 20});
  in.set_touch(5, {300, 40});
  in.set_touch(3, {12, 22});  // the same finger moved
  ASSERT_EQ(in.touches().size(), 2u);
  // Finger 3 keeps its place at index 0: a known id is updated where it stands, not appended
  // again.
  EXPECT_EQ(in.touches()[0].position, (Vec2{12, 22}));
  in.set_pointer_position({640, 360, 0});
  in.press(KeyCode::Mouse0);
  in.fingers(fingers);
  // Two touches plus the held mouse button make three, with the mouse last.
  ASSERT_EQ(fingers.size(), 3u);
  EXPECT_EQ(fingers.back().id, Input::kMouseFinger);
  // The pointer position has three components; the finger carries the first two.
  EXPECT_EQ(fingers.back().position, (Vec2{640, 360}));
  in.release(KeyCode::Mouse0);
  in.end_touch(3);
  in.end_touch(42);  // a finger never seen: nothing happens
  // The vector still holds three fingers from the last call. It ends with one, so the call
  // replaces the contents and does not add to them.
  in.fingers(fingers);
  ASSERT_EQ(fingers.size(), 1u);
  EXPECT_EQ(fingers[0].id, 5);
  in.end_frame();
  EXPECT_EQ(in.touches().size(), 1u) << "a finger stays down across frames until it lifts";
}

TEST(Input, TiltIsAbsentUntilADeviceReportsIt) {
  Input in;
  EXPECT_FALSE(in.tilt().has_value());
  in.set_tilt(-12.5f);
  ASSERT_TRUE(in.tilt().has_value());
  EXPECT_FLOAT_EQ(*in.tilt(), -12.5f);
  // An empty value withdraws the reading, which is different from a tilt of zero.
  in.set_tilt(std::nullopt);
  EXPECT_FALSE(in.tilt().has_value());
}

TEST(KeyNames, EveryKeyCodeRoundTripsThroughItsName) {
  // A chosen list with both ends of the digit and letter runs; a further key code is covered only
  // once it is added here.
  const KeyCode all[] = {KeyCode::Backspace, KeyCode::Tab,       KeyCode::Return,    KeyCode::Escape,
                         KeyCode::Space,     KeyCode::Alpha0,    KeyCode::Alpha9,    KeyCode::A,
                         KeyCode::Z,         KeyCode::UpArrow,   KeyCode::DownArrow, KeyCode::RightArrow,
                         KeyCode::LeftArrow, KeyCode::LeftShift, KeyCode::Mouse0};
  for (KeyCode k : all) {
    const std::string name = key_name(k);
    const auto back = key_from_name(name);
    // Must stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(*back, k) << name;
  }
}

TEST(KeyNames, ReadsTheNamesScriptsUse) {
  struct Case {
    const char* name;
    std::optional<KeyCode> key;
  };
  // Names are case-sensitive, so "W" is a key and "w" is not. Alpha takes exactly one digit:
  // "Alpha7" is read, "Alpha" and "Alpha10" are refused. Arrows go by their short names, such as
  // "Up".
  const Case cases[] = {{"Alpha7", KeyCode::Alpha7}, {"W", KeyCode::W},         {"Space", KeyCode::Space},
                        {"Escape", KeyCode::Escape}, {"Up", KeyCode::UpArrow},  {"Left", KeyCode::LeftArrow},
                        {"Alpha", std::nullopt},     {"Alpha10", std::nullopt}, {"", std::nullopt},
                        {"w", std::nullopt},         {"Banana", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace pitlane
