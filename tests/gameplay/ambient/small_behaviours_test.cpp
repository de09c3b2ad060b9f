// WheelMover, arrow1, lightonoff and KeyPressPaused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/ambient/arrow1.h"
#include "gameplay/ambient/key_press_paused.h"
#include "gameplay/ambient/lightonoff.h"
#include "gameplay/ambient/wheel_mover.h"
#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// Compares two unit quaternions by the size of their dot product, which is 1 for the same rotation
// and smaller the further they are apart.
void expect_same_rotation(Quat a, Quat b) {
  // q and -q are the same rotation.
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // The dot product is the cosine of half the angle between the two, so a tolerance of 1e-5 lets
  // through about half a degree.
  EXPECT_NEAR(d, 1.0f, 1e-5f) << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y
                              << "," << b.z << "," << b.w << ")";
}

// Gives each test an empty, loaded scene. Tests add their objects straight to the running world,
// so components start in the first frame after that.
class Ambient : public ::testing::Test {
 protected:
  Ambient() {
    world.scene("Test", [](Runtime&) {});
    world.load("Test");
  }
  World world;
};

TEST_F(Ambient, WheelMoverTurnsXThenYThenZByAFixedAnglePerFrame) {
  GameObject& wheel = world->create_object("Wheel");
  auto& mover = wheel.add_component<WheelMover>();
  mover.X = mover.Y = mover.Z = true;
  mover.turnSpeed = 30;
  // The direction multiplies the speed: 30 times -1 turns each chosen axis by -30 degrees per
  // frame.
  mover.direction = -1;
  world.frame(0.5f);  // a long frame turns no further than a short one
  // Rotations don't commute, so the order of the factors matters: x first, then y and z, each
  // about the wheel's own axes as already turned.
  const Quat once = Quat::euler(-30, 0, 0) * Quat::euler(0, -30, 0) * Quat::euler(0, 0, -30);
  expect_same_rotation(wheel.transform().rotation(), once);

  world->set_time_scale(0);  // per frame, not per second: still turning
  world.frame(0.001f);
  // The second frame adds the same three turns on top of the first, hence the product and not
  // angles of -60.
  expect_same_rotation(wheel.transform().rotation(), once * once);
}

TEST_F(Ambient, WheelMoverWithNoAxisStaysPut) {
  GameObject& wheel = world->create_object("Wheel");
  // Nothing is set on the component, so this also checks that all three axes are off by default.
  wheel.add_component<WheelMover>();
  world.run_frames(10);
  expect_same_rotation(wheel.transform().rotation(), Quat::identity());
}

TEST_F(Ambient, ArrowFacesItsTargetWithTheWorldUpAsUp) {
  GameObject& target = world->create_object("Target");
  target.transform().set_position({10, 5, -10});
  GameObject& arrow = world->create_object("Arrow");
  arrow.transform().set_position({0, 5, 0});
  arrow.add_component<arrow1>().target = target;
  world.frame();
  // Both objects are at height 5, so the direction has no vertical part and the arrow's up stays
  // the world's up.
  const Vec3 want = Vec3{10, 0, -10}.normalized();
  EXPECT_NEAR(dot(arrow.transform().forward(), want), 1.0f, 1e-5f);
  EXPECT_NEAR(arrow.transform().up().y, 1.0f, 1e-5f);

  target.transform().set_position({0, 5, 20});  // every frame, not once
  world.frame();
  EXPECT_NEAR(dot(arrow.transform().forward(), Vec3::forward()), 1.0f, 1e-5f);
}

// Whatever turned or moved since the last frame, the arrow faces its target again, as if it had
// turned in every frame.
struct ArrowDisturbance {
  const char* name;
  // A plain function pointer, so the lambdas in the cases can't capture; each gets all three
  // objects and uses the one it needs.
  void (*disturb)(GameObject& arrow, GameObject& target, GameObject& mount);
};

class ArrowFacesAgain : public Ambient, public ::testing::WithParamInterface<ArrowDisturbance> {};

TEST_P(ArrowFacesAgain, AfterTheDisturbance) {
  GameObject& target = world->create_object("Target");
  target.transform().set_position({10, 5, -10});
  GameObject& mount = world->create_object("Gate");
  mount.transform().set_position({0, 0, 0});
  // The arrow hangs below the gate, so moving or turning the gate changes where the arrow points
  // in the world without touching its local transform.
  GameObject& arrow = world->create_object("Arrow", &mount.transform());
  arrow.transform().set_local_position({0, 5, 0});
  arrow.add_component<arrow1>().target = target;
  // The arrow already faces its target before the disturbance, so a component that turned only
  // once would fail the check after it.
  world.run_frames(3);
  GetParam().disturb(arrow, target, mount);
  world.frame();
  // Measured after the frame from the positions as they are now. The height is dropped below, so
  // that only the heading counts.
  const Vec3 to = target.transform().position() - arrow.transform().position();
  EXPECT_NEAR(dot(arrow.transform().forward(), Vec3{to.x, 0, to.z}.normalized()), 1.0f, 1e-5f);
  EXPECT_NEAR(arrow.transform().up().y, 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Arrow, ArrowFacesAgain,
                         ::testing::Values(ArrowDisturbance{"TargetMoved",
                                                            [](GameObject&, GameObject& target, GameObject&) {
                                                              target.transform().set_position({-8, 5, 3});
                                                            }},
                                           ArrowDisturbance{"ArrowTurnedByOthers",
                                                            [](GameObject& arrow, GameObject&, GameObject&) {
                                                              // The target is at a heading of 135 degrees from the
                                                              // arrow, so 90 is plainly wrong and has to be
                                                              // corrected within one frame.
                                                              arrow.transform().set_euler_angles({0, 90, 0});
                                                            }},
                                           ArrowDisturbance{"MountMoved",
                                                            [](GameObject&, GameObject&, GameObject& mount) {
                                                              // Takes the arrow to (12, 5, -4), from where the
                                                              // target at (10, 5, -10) lies in the direction (-2,
                                                              // 0, -6).
                                                              mount.transform().set_position({12, 0, -4});
                                                            }},
                                           ArrowDisturbance{"MountTurned",
                                                            [](GameObject&, GameObject&, GameObject& mount) {
                                                              // The arrow sits on the gate's vertical axis, so its
                                                              // position stays the same and only its heading is
                                                              // carried round by 70 degrees.
                                                              mount.transform().set_euler_angles({0, 70, 0});
                                                            }}),
                         [](const ::testing::TestParamInfo<ArrowDisturbance>& p) { return std::string(p.param.name); });

struct LightCase {
  const char* name;
  // The value of the switch before the first press. Zero makes that press turn the lights on, and
  // the other values tried, 1 and 5, make it turn them off.
  int authored_a;
  bool first_press_on;
};

class LightSwitch : public Ambient, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightSwitch, FourObjectsSwitchTogether) {
  auto& sw = world->create_object("Switch").add_component<lightonoff>();
  std::vector<GameObject*> lights;
  for (const char* n : {"one", "two", "r1", "r2"}) {
    lights.push_back(&world->create_object(n));
    // Each light starts in the state opposite to the expected one, so a press that misses one of
    // the four is noticed.
    lights.back()->set_active(!GetParam().first_press_on);
  }
  sw.one = *lights[0];
  sw.two = *lights[1];
  sw.r1 = *lights[2];
  sw.r2 = *lights[3];
  sw.a = GetParam().authored_a;

  sw.onoff();
  for (GameObject* l : lights) EXPECT_EQ(l->active_self(), GetParam().first_press_on) << l->name();
  // The press leaves exactly 1 or 0 in a, so a start value of 5 becomes 0 after the first press
  // and 1 after the second.
  EXPECT_EQ(sw.a, GetParam().first_press_on ? 1 : 0);
  sw.onoff();
  for (GameObject* l : lights) EXPECT_EQ(l->active_self(), !GetParam().first_press_on) << l->name();
  EXPECT_EQ(sw.a, GetParam().first_press_on ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Authored, LightSwitch,
                         ::testing::Values(LightCase{"Default", 0, true}, LightCase{"On", 1, false},
                                           LightCase{"Five", 5, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct KeyCase {
  const char* name;
  // Where two keys are given, the one expected to win is listed last, so the order of pressing
  // can't be what decides.
  std::vector<KeyCode> down;  // all in one frame
  float scale;
};

class KeyPress : public Ambient, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPress, FirstKeyInTestOrderWins) {
  world->create_object("Keys").add_component<KeyPressPaused>();
  world.frame();
  // None of the four keys sets 0.5, so the value shows whether a key was acted on; the case with
  // another key expects it unchanged.
  world->set_time_scale(0.5f);
  for (KeyCode k : GetParam().down) world->input().press(k);
  world.frame();
  EXPECT_FLOAT_EQ(world->time_scale(), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress,
                         ::testing::Values(KeyCase{"EightAndNine", {KeyCode::Alpha9, KeyCode::Alpha8}, 0.05f},
                                           KeyCase{"ZeroAndSeven", {KeyCode::Alpha0, KeyCode::Alpha7}, 0.0f},
                                           KeyCase{"NineAndZero", {KeyCode::Alpha0, KeyCode::Alpha9}, 0.3f},
                                           KeyCase{"Zero", {KeyCode::Alpha0}, 1.0f},
                                           KeyCase{"OtherKey", {KeyCode::Alpha1}, 0.5f}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Ambient, KeyPressKeyCodesAreTheNumberRow) {
  const KeyPressPaused keys;
  // The codes are the ASCII values of the digits: 55 to 57 for 7 to 9, and 48 for 0.
  EXPECT_EQ(static_cast<int>(keys.motionSlow0), 55);
  EXPECT_EQ(static_cast<int>(keys.motionSlow1), 56);
  EXPECT_EQ(static_cast<int>(keys.motionMedium), 57);
  EXPECT_EQ(static_cast<int>(keys.motionFast), 48);
}

TEST_F(Ambient, AKeyHeldFromAnEarlierFrameDoesNothing) {
  world->create_object("Keys").add_component<KeyPressPaused>();
  world.frame();
  world->input().press(KeyCode::Alpha8);
  world.frame();
  EXPECT_FLOAT_EQ(world->time_scale(), 0.05f);
  world->set_time_scale(1);               // e.g. the resume button
  // Pressing a key that was not released is not a new press, so the scale of 1 has to last through
  // the next frames.
  world->input().press(KeyCode::Alpha8);  // still held
  world.run_frames(3);
  EXPECT_FLOAT_EQ(world->time_scale(), 1.0f);
  world->input().release(KeyCode::Alpha8);
  // This frame passes with the key up, so the press after it counts as a new one and slows time
  // again.
  world.frame();
  world->input().press(KeyCode::Alpha8);
  world.frame();
  EXPECT_FLOAT_EQ(world->time_scale(), 0.05f);
}

}  // namespace
}  // namespace pitlane
