/*
 * Builds a showroom with a turntable, a label, a rig and a chosen number of vehicles, and checks
 * selection, spin and the slide of the rig. Each test calls build first, then selects with Left or
 * Right and lets frames pass. A selection changes currentBike and the label at once, while the
 * spin and the slide go on in later frames.
 */
#include "gameplay/ambient/bike_rotate.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

class Turntable : public ::testing::Test {
 protected:
  // Has to come first in each test, since the accessors below look objects up by name in the
  // loaded scene. The extra frame lets the components start. With a count of 0 the bikes list
  // stays empty.
  void build(int count) {
    world.scene("Showroom", [count](Runtime& rt) {
      GameObject& label = rt.create_object("BikeName");
      label.add_component<Text>().text = "authored";
      GameObject& rig = rt.create_object("Rig");
      rig.transform().set_position({1, 2, -3});
      auto& table = rt.create_object("Turntable").add_component<BikeRotate>();
      table.BikeNameUI = label.get_component<Text>();
      table.root = rig;
      for (int i = 0; i < count; ++i) {
        GameObject& bike = rt.create_object("Bike" + std::to_string(i));
        // Vehicles stand 5 units apart along x at z 4, so vehicle 1 is at (5, 0, 4); the test of
        // the rig's slide counts on these numbers.
        bike.transform().set_position({5.0f * static_cast<float>(i), 0, 4});
        table.bikes.emplace_back(bike);
      }
    });
    world.load("Showroom");
    world.frame();
  }
  BikeRotate& table() { return *world->find("Turntable")->get_component<BikeRotate>(); }
  std::string label() { return world->find("BikeName")->get_component<Text>()->text; }
  Transform& bike(int i) { return world->find("Bike" + std::to_string(i))->transform(); }

  World world;
};

// One press of a button: the number of vehicles, the index before it, the button, and the index
// and label expected after it.
struct Step {
  const char* name;
  int count;
  int from;
  bool left;
  int to;
  const char* label;
};

class TurntableStep : public Turntable, public ::testing::WithParamInterface<Step> {};

TEST_P(TurntableStep, WrapsAtBothEnds) {
  const Step& s = GetParam();
  build(s.count);
  // Sets the index directly, so each case starts at its own vehicle without depending on earlier
  // presses.
  table().currentBike = s.from;
  if (s.left) {
    table().Left();
  } else {
    table().Right();
  }
  // Left counts up and Right counts down, both modulo the number of vehicles: with three, Right
  // from 0 gives 2 and Left from 2 gives 0. The label shows the index plus one.
  EXPECT_EQ(table().currentBike, s.to);
  EXPECT_EQ(label(), s.label);
}

INSTANTIATE_TEST_SUITE_P(Steps, TurntableStep,
                         ::testing::Values(Step{"RightFromFirstOfThree", 3, 0, false, 2, "Motorbike 3"},
                                           Step{"LeftFromLastOfThree", 3, 2, true, 0, "Motorbike 1"},
                                           Step{"LeftInTheMiddle", 3, 0, true, 1, "Motorbike 2"},
                                           Step{"RightOfOne", 1, 0, false, 0, "Motorbike 1"},
                                           Step{"LeftOfOne", 1, 0, true, 0, "Motorbike 1"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Turntable, LabelKeepsItsTextUntilTheFirstSelection) {
  build(3);
  world.run_frames(5);
  EXPECT_EQ(label(), "authored");
}

TEST_F(Turntable, CurrentVehicleSpinsInScaledTimeAndTheOthersAreSetStraight) {
  build(3);
  world.run_seconds(1.0);  // vehicle 0 turns 10 degrees about its up axis
  EXPECT_NEAR(bike(0).euler_angles().y, 10.0f, 0.2f);

  table().Left();  // vehicle 1 now; vehicle 0 loses its spin
  // A dot product of 1 between unit vectors means that the vehicle faces straight ahead again, so
  // its 10 degrees are gone.
  EXPECT_NEAR(dot(bike(0).forward(), Vec3::forward()), 1.0f, 1e-6f);
  world.run_seconds(0.5);
  // Half a second at 10 degrees per second gives 5, which also shows that vehicle 1 did not take
  // over the angle of vehicle 0.
  EXPECT_NEAR(bike(1).euler_angles().y, 5.0f, 0.2f);
  table().Left();  // the current one keeps what it has until it is left
  // No frame has passed since the selection, so vehicle 2 has not begun to turn.
  EXPECT_NEAR(bike(2).euler_angles().y, 0.0f, 1e-3f);
  EXPECT_NEAR(dot(bike(1).forward(), Vec3::forward()), 1.0f, 1e-6f);

  const Quat before = bike(2).rotation();
  world->set_time_scale(0);
  world.run_frames(30);
  EXPECT_EQ(bike(2).rotation(), before);
}

TEST_F(Turntable, RigSlidesToTheCurrentVehicleFromWhereItStarted) {
  build(3);
  table().Left();  // vehicle 1 at x 5, z 4: the rig heads for (1 + 5, 2, -3 + 4)
  world.frame();
  const Vec3 after_one = world->find("Rig")->transform().position();
  // After a single frame the rig is strictly between its start at x 1 and its goal at x 6, so it
  // slides and does not jump.
  EXPECT_GT(after_one.x, 1.0f);
  EXPECT_LT(after_one.x, 6.0f);
  world.run_seconds(3);
  const Vec3 p = world->find("Rig")->transform().position();
  EXPECT_NEAR(p.x, 6.0f, 1e-3f);
  EXPECT_NEAR(p.y, 2.0f, 1e-6f);
  EXPECT_NEAR(p.z, 1.0f, 1e-3f);
}

TEST_F(Turntable, NoVehiclesIsHarmless) {
  // With an empty list there is no index to wrap to, so both calls have to return without touching
  // the label.
  build(0);
  table().Left();
  table().Right();
  world.run_frames(3);
  EXPECT_EQ(label(), "authored");
}

}  // namespace
}  // namespace pitlane
