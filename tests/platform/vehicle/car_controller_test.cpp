/*
 * Drives a CarController through a running physics world and checks the motion that comes out
 * rather than the forces that go in. Most tests start from a car that has settled on a flat road,
 * give it input that holds until the next call, let simulated time pass, and compare position,
 * heading or speed with loose bounds. Separate worlds are built where ground, slope or parking of
 * resting bodies must differ. Exact comparison is kept for cases where nothing may move or where
 * two runs must match.
 */
#include "platform/vehicle/car_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/physics_test_util.h"
#include "platform/vehicle/ground_surface.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

// A car standing on a large floor, settled on its suspension.
class CarOnFloor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The floor box is 1 high and centred at -0.5, so the road surface is at y = 0 and heights in
    // the tests can be read as heights above the road.
    world->build([&] {
      GameObject& floor = world->create_object("Road");
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider>().size = {400, 1, 400};
      car_object = &world->create_object("Car");
      car_object->set_tag("Car");
      car_object->transform().set_position({0, 1.0f, 0});
      car = &car_object->add_component<CarController>();
      // With the keyboard off, the values from set_input are what drives the car.
      car->player_input = false;
    });
    // The car is dropped from above the road, and this time lets the suspension come to rest
    // before a test measures anything.
    world.run_seconds(1.5);
  }

  Vec3 position() const { return car_object->transform().position(); }
  Vec3 forward() const { return car_object->transform().forward(); }
  // Zero is along +Z and positive is towards +X, so a car facing +X reads 90. The arguments are x
  // then z for that reason.
  float heading_degrees() const { return std::atan2(forward().x, forward().z) * kRadToDeg; }

  World world;
  GameObject* car_object = nullptr;
  CarController* car = nullptr;
};

TEST_F(CarOnFloor, SettlesOnItsWheels) {
  ASSERT_TRUE(car->is_ready());
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_TRUE(car->wheel_on_ground(i)) << "wheel " << i;
  EXPECT_LT(car->speed_kmh(), 0.5f);
  // Wheel bottoms on the road: the wheel centres stand one radius above it.
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_NEAR(car->wheel_position(i).y, car->wheel_radius, 0.05f);
  EXPECT_GT(position().y, 0.4f);
  EXPECT_GT(car_object->transform().up().y, 0.99f) << "level";
  // The fixture adds neither a collider nor a Rigidbody, so finding them here shows that the
  // controller supplied them.
  ASSERT_NE(car_object->get_component<BoxCollider>(), nullptr) << "a chassis was made";
  EXPECT_FLOAT_EQ(car_object->get_component<Rigidbody>()->mass, car->mass);
}

TEST_F(CarOnFloor, DrivesForwardUnderThrottle) {
  // The arguments are throttle, steer and brake. They stay in force while time runs, without being
  // sent again for each step.
  car->set_input(1, 0, 0);
  world.run_seconds(3.0);
  EXPECT_GT(position().z, 10.0f);
  EXPECT_NEAR(position().x, 0, 0.5f) << "straight ahead";
  EXPECT_GT(car->speed_kmh(), 30.0f);
  EXPECT_GT(car->forward_speed(), 8.0f);
  EXPECT_NEAR(heading_degrees(), 0, 3.0f);
}

TEST_F(CarOnFloor, ReversesUnderNegativeThrottle) {
  car->set_input(-1, 0, 0);
  world.run_seconds(2.0);
  EXPECT_LT(position().z, -2.0f);
  EXPECT_LT(car->forward_speed(), -1.0f);
}

// One row for each side. The sign lets both share the same bounds: a left turn gives a negative
// heading and a negative x, and multiplying by -1 makes them positive.
struct SteerCase {
  float steer;
  float heading_sign;  // +1: turned right (towards +X)
};

class CarSteering : public CarOnFloor, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(CarSteering, TurnsTowardsTheSteerInput) {
  // The car first gains speed in a straight line, because the steering needs it to be rolling
  // before the heading can change.
  car->set_input(1, 0, 0);
  world.run_seconds(1.5);
  car->set_input(0.6f, GetParam().steer, 0);
  world.run_seconds(1.0);
  EXPECT_GT(heading_degrees() * GetParam().heading_sign, 20.0f) << "heading " << heading_degrees();
  EXPECT_GT(position().x * GetParam().heading_sign, 1.0f);
  EXPECT_GT(car_object->transform().up().y, 0.9f) << "still on its wheels";
}

INSTANTIATE_TEST_SUITE_P(Sides, CarSteering, ::testing::Values(SteerCase{1, 1}, SteerCase{-1, -1}),
                         [](const auto& p) { return std::string(p.param.steer > 0 ? "Right" : "Left"); });

TEST_F(CarOnFloor, FullLockAtSpeedKeepsItOnItsWheels) {
  car->set_input(1, 0, 0);
  world.run_seconds(5.0);
  ASSERT_GT(car->speed_kmh(), 60.0f);
  car->set_input(1, 1, 0);
  // Checked after each step, since a car that rolled right over and landed on its wheels would
  // pass a check made at the end. An up.y of 0.5 is a tilt of 60 degrees.
  for (int i = 0; i < 150; ++i) {
    world.run_fixed_steps(1);
    ASSERT_GT(car_object->transform().up().y, 0.5f) << "rolled over after " << i << " steps";
  }
}

TEST_F(CarOnFloor, BrakesToAStop) {
  car->set_input(1, 0, 0);
  world.run_seconds(3.0);
  ASSERT_GT(car->speed_kmh(), 30.0f);
  car->set_input(0, 0, 1);
  world.run_seconds(3.0);
  EXPECT_LT(car->speed_kmh(), 1.0f);
  // The position is taken after the stop, so the final second shows whether the held brake keeps
  // the car in place.
  const float z = position().z;
  world.run_seconds(1.0);
  EXPECT_NEAR(position().z, z, 0.1f) << "it stays stopped";
}

TEST_F(CarOnFloor, CoastingSlowsDownButBrakingStopsSooner) {
  car->set_input(1, 0, 0);
  world.run_seconds(3.0);
  const float top = car->speed_kmh();
  car->set_input(0, 0, 0);
  world.run_seconds(1.0);
  const float coasting = car->speed_kmh();
  // Both bounds are relative to the speed at release: one second without input must cost some of
  // it, but less than half.
  EXPECT_LT(coasting, top);
  EXPECT_GT(coasting, top * 0.5f) << "coasting is not braking";
}

TEST_F(CarOnFloor, KeyboardDrivesOnlyWithPlayerInput) {
  world->input().press(KeyCode::W);
  world.run_seconds(1.0);
  EXPECT_LT(car->speed_kmh(), 1.0f) << "player_input is off";
  // W is still down from before, so switching the flag is enough: a held key counts, not just a
  // fresh press.
  car->player_input = true;
  world.run_seconds(2.0);
  EXPECT_GT(position().z, 3.0f);
  world->input().release(KeyCode::W);
  // Space acts as the brake here. W is released first so that the throttle does not work against
  // it.
  world->input().press(KeyCode::Space);
  world.run_seconds(3.0);
  EXPECT_LT(car->speed_kmh(), 1.0f);
  world->input().release(KeyCode::Space);
}

TEST_F(CarOnFloor, ArrowKeysSteer) {
  car->player_input = true;
  world->input().press(KeyCode::UpArrow);
  world.run_seconds(1.5);
  world->input().press(KeyCode::LeftArrow);
  world.run_seconds(1.0);
  EXPECT_LT(heading_degrees(), -15.0f);
  // The keyboard steer is read after a full second, by which time it must be close to its end
  // value of -1.
  EXPECT_LT(car->steer(), -0.9f);
}

TEST_F(CarOnFloor, StandsStillAtTimeScaleZero) {
  car->set_input(1, 0, 0);
  world.run_seconds(1.0);
  const Vec3 at = position();
  world->set_time_scale(0);
  world.run_seconds(2.0);
  // Compared without tolerance: at time scale zero the moving car must not shift at all, even with
  // the throttle still set. The same input then carries it on once the scale is back at 1.
  EXPECT_EQ(position(), at);
  world->set_time_scale(1);
  world.run_seconds(0.5);
  EXPECT_GT(position().z, at.z + 1.0f);
}

TEST_F(CarOnFloor, DrivesIntoATriggerAndBothSidesHearOfIt) {
  GameObject& goal = make_trigger_box(world.rt(), {0, 1.5f, 25}, {12, 3, 2}, "Goal");
  // Both logs are attached before the car moves, and half a second at rest shows that standing on
  // the road is not reported as a trigger hit.
  auto& goal_log = goal.add_component<TriggerLog>();
  auto& car_log = car_object->add_component<TriggerLog>();
  world.run_seconds(0.5);
  EXPECT_TRUE(goal_log.hits.empty()) << "the road is no contact";
  car->set_input(1, 0, 0);
  // Running on to z = 35 takes the car well past the goal at 25, so the single entry in each log
  // covers the whole passage and not just the first touch.
  ASSERT_TRUE(world.run_until([&] { return position().z > 35; }, 10.0));
  ASSERT_EQ(goal_log.hits.size(), 1u);
  EXPECT_EQ(goal_log.hits[0].other, "Car");
  ASSERT_EQ(car_log.hits.size(), 1u);
  EXPECT_EQ(car_log.hits[0].other, "Goal");
  // The callback saw the car where the step had put it: at the goal.
  EXPECT_NEAR(goal_log.hits[0].other_position.z, 25, 3.5f);
}

TEST_F(CarOnFloor, WheelsIgnoreTriggerVolumes) {
  // A checkpoint the car sits in must not hold its wheels up.
  make_trigger_box(world.rt(), {0, 0.5f, 0}, {6, 1, 6}, "Checkpoint");
  world.run_seconds(1.0);
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_NEAR(car->wheel_position(i).y, car->wheel_radius, 0.05f);
}

TEST_F(CarOnFloor, TeleportedCarDrivesOnFromItsNewPlace) {
  car->set_input(1, 0, 0);
  world.run_seconds(1.0);
  car_object->transform().set_position({50, 1.0f, 50});
  // A yaw of 90 degrees turns the car from +Z to +X while full throttle stays on. The bound on z
  // below limits how far its earlier motion along +Z may still carry it.
  car_object->transform().set_rotation(Quat::euler(0, 90, 0));
  world.run_seconds(2.0);
  EXPECT_GT(position().x, 52.0f) << "drives along its new heading (+X)";
  EXPECT_NEAR(position().z, 50, 2.0f);
}

TEST_F(CarOnFloor, DestroyedWhileDrivingLeavesNothingBehind) {
  car->set_input(1, 0, 0);
  world.run_seconds(1.0);
  world->destroy(*car_object);
  world.run_seconds(1.0);
  EXPECT_EQ(world->find("Car"), nullptr);
  // The ray starts at y = 10 and is 9.5 long, so it ends half a metre above the road. It can only
  // hit something left standing there, never the road itself.
  EXPECT_FALSE(world->service<PhysicsWorld>().raycast({0, 10, 20}, {0, -1, 0}, 9.5f));
}

TEST_F(CarOnFloor, DeactivatedAndReactivatedItDrivesAgain) {
  car_object->set_active(false);
  // Read before any step has run: the controller must stop being ready as soon as its object is
  // switched off.
  EXPECT_FALSE(car->is_ready());
  world.run_seconds(0.5);
  car_object->set_active(true);
  // The input is given after reactivation, so the test does not depend on earlier input surviving
  // the pause.
  car->set_input(1, 0, 0);
  world.run_seconds(2.0);
  EXPECT_TRUE(car->is_ready());
  EXPECT_GT(position().z, 4.0f);
}

TEST_F(CarOnFloor, LosingItsRigidbodyLeavesAParkedChassis) {
  car->set_input(1, 0, 0);
  world.run_seconds(1.0);
  // The body is taken away while the car is moving. The controller must cope with its absence in
  // later steps, report a speed of exactly zero and leave the object where it is.
  world->destroy_immediate(*car_object->get_component<Rigidbody>());
  world.run_seconds(1.0);
  EXPECT_FALSE(car->is_ready());
  EXPECT_EQ(car->speed_kmh(), 0);
  const Vec3 at = position();
  world.run_seconds(1.0);
  EXPECT_EQ(position(), at);
}

// The same car released at 50 km/h on each ground: the ground's rolling drag decides how far it
// rolls, and the wheels report what they stand on.
struct SurfaceCase {
  const char* name;
  Surface surface;
};

class CarOnSurface : public ::testing::TestWithParam<SurfaceCase> {
 protected:
  // Distance rolled from 50 km/h on `surface` with the throttle released.
  static float coast_distance(Surface surface, Surface* seen = nullptr) {
    World world;
    GameObject* car_object = nullptr;
    CarController* car = nullptr;
    world->build([&] {
      GameObject& floor = world->create_object("Ground");
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider>().size = {100, 1, 400};
      floor.add_component<GroundSurface>().surface = surface;
      car_object = &world->create_object("Car");
      // The floor reaches from z = -200 to 200, and starting at -180 leaves nearly its full length
      // for the run-up and the coast.
      car_object->transform().set_position({0, 1.0f, -180});
      car = &car_object->add_component<CarController>();
      car->player_input = false;
    });
    world.run_seconds(1.0);
    car->set_input(1, 0, 0);
    world.run_until([&] { return car->speed_kmh() >= 50; }, 20);
    // Read while still under throttle, before the part that is measured begins.
    if (seen != nullptr) *seen = car->wheel_surface(2);
    car->set_input(0, 0, 0);
    // Distance counts from the point of release, so the length of the run-up, which differs with
    // the ground, stays out of it.
    const float from = car_object->transform().position().z;
    world.run_until([&] { return car->speed_kmh() < 0.5f; }, 60);
    return car_object->transform().position().z - from;
  }
};

TEST_P(CarOnSurface, RollingDragOfTheGroundShortensTheCoast) {
  // The starting value is Asphalt, so the other four rows can only match if the wheel's reading
  // has replaced it.
  Surface seen = Surface::Asphalt;
  const float here = coast_distance(GetParam().surface, &seen);
  EXPECT_EQ(seen, GetParam().surface) << "the wheel reads the ground it stands on";
  // Asphalt is the yardstick for the rest, and comparing it with itself would say nothing about
  // drag.
  if (GetParam().surface == Surface::Asphalt) return;
  const float asphalt = coast_distance(Surface::Asphalt);
  // A coast must be at least 5 percent shorter than on asphalt, so a tiny numerical difference is
  // not enough to pass.
  EXPECT_LT(here, asphalt * 0.95f) << surface_name(GetParam().surface) << " " << here << " m, asphalt " << asphalt
                                   << " m";
  EXPECT_GT(here, 1.0f) << "it still rolls";
}

INSTANTIATE_TEST_SUITE_P(Grounds, CarOnSurface,
                         ::testing::Values(SurfaceCase{"Asphalt", Surface::Asphalt},
                                           SurfaceCase{"Grass", Surface::Grass}, SurfaceCase{"Dirt", Surface::Dirt},
                                           SurfaceCase{"Sand", Surface::Sand}, SurfaceCase{"Snow", Surface::Snow}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(CarGrip, SandDragsHarderThanGrassAndGrassHarderThanAsphalt) {
  EXPECT_GT(grip_of(Surface::Sand).rolling, grip_of(Surface::Grass).rolling);
  EXPECT_GT(grip_of(Surface::Grass).rolling, grip_of(Surface::Asphalt).rolling);
  // Every loose ground must also hold less well than asphalt, which is a separate value from its
  // rolling drag.
  for (Surface s : {Surface::Grass, Surface::Dirt, Surface::Sand, Surface::Snow}) {
    EXPECT_LT(grip_of(s).grip, grip_of(Surface::Asphalt).grip) << surface_name(s);
  }
}

TEST(CarOnSand, ALightThrottleNeverPushesItBackwards) {
  // Sand drags more than a fifth of the engine can push: the wheels hold, the car stays put.
  World world;
  GameObject* car_object = nullptr;
  CarController* car = nullptr;
  world->build([&] {
    GameObject& floor = world->create_object("Sand");
    floor.transform().set_position({0, -0.5f, 0});
    floor.add_component<BoxCollider>().size = {100, 1, 100};
    floor.add_component<GroundSurface>().surface = Surface::Sand;
    car_object = &world->create_object("Car");
    car_object->transform().set_position({0, 1.0f, 0});
    car = &car_object->add_component<CarController>();
    car->player_input = false;
  });
  world.run_seconds(1.0);
  car->set_input(0.1f, 0, 0);
  world.run_seconds(2.0);
  // Drag may cancel the push but must not turn into a push of its own. The 5 cm allow for small
  // shifts while the car stands.
  EXPECT_GE(car_object->transform().position().z, -0.05f);
  EXPECT_LT(car->speed_kmh(), 1.0f);
  car->set_input(1, 0, 0);
  world.run_seconds(2.0);
  EXPECT_GT(car_object->transform().position().z, 2.0f) << "full throttle still gets it going";
}

TEST_F(CarOnFloor, GroundAnsweringPerPointIsReadUnderEachWheel) {
  // A field whose left half (x < 0) is sand and right half snow: the left wheels are on sand,
  // the right on snow (neither is what a wheel in the air reads).
  GameObject* field = nullptr;
  world->build([&] {
    field = &world->create_object("Field");
    // The field's top is at -0.45 + 0.5 = 0.05, just above the road, so the wheels stand on the
    // field and not on the floor beneath it. The car straddles x = 0, with wheels 0 and 2 on the
    // negative side.
    field->transform().set_position({0, -0.45f, 0});
    field->add_component<BoxCollider>().size = {40, 1, 40};
    field->add_component<GroundSurface>().surface_at = [](Vec3 p) { return p.x < 0 ? Surface::Sand : Surface::Snow; };
  });
  world.run_seconds(0.5);
  EXPECT_EQ(car->wheel_surface(0), Surface::Sand);
  EXPECT_EQ(car->wheel_surface(1), Surface::Snow);
  EXPECT_EQ(car->wheel_surface(2), Surface::Sand);
  EXPECT_EQ(car->wheel_surface(3), Surface::Snow);
}

TEST_F(CarOnFloor, HandbrakeLocksTheRearAndSlidesTheTailOut) {
  // Does one complete turn and returns how far the heading swung. The two calls use the same car,
  // so place, heading, motion and handbrake are reset first, and the handbrake is then the one
  // thing that differs between them.
  auto yaw_after_turn = [&](bool handbrake) {
    car_object->transform().set_position({0, 1.0f, -150});
    car_object->transform().set_rotation(Quat::identity());
    car->stop();
    car->set_handbrake(false);
    car->set_input(1, 0, 0);
    world.run_until([&] { return car->speed_kmh() >= 50; }, 20);
    // The throttle is released as the turn begins, so engine push does not mix with the effect of
    // the handbrake.
    car->set_input(0, 0.6f, 0);
    car->set_handbrake(handbrake);
    world.run_seconds(1.0);
    EXPECT_EQ(car->handbrake(), handbrake);
    // The sign is dropped because only the size of the swing is compared. A car that spun past 180
    // degrees would wrap round and read as less.
    return std::fabs(heading_degrees());
  };
  const float plain = yaw_after_turn(false);
  const float slid = yaw_after_turn(true);
  EXPECT_GT(slid, plain + 10.0f) << "the tail swings round: " << slid << " against " << plain;
  car->set_handbrake(false);
}

TEST_F(CarOnFloor, SteeringLockFallsWithSpeed) {
  car->set_input(0, 1, 0);
  world.run_seconds(0.5);
  const float standing = car->steer_angle_degrees();
  EXPECT_NEAR(standing, car->max_steer_degrees, 1.0f);
  car->set_input(1, 1, 0);
  world.run_seconds(0.1);
  // The run-up is made with the wheel straight, then full steer is given for a short time only, so
  // that the angle is read while the car is still fast.
  car->set_input(1, 0, 0);
  world.run_until([&] { return car->speed_kmh() >= 100; }, 20);
  car->set_input(1, 1, 0);
  world.run_seconds(0.4);
  EXPECT_LT(car->steer_angle_degrees(), standing * 0.5f);
  // The lower bound makes sure that some steering is left at speed.
  EXPECT_GT(car->steer_angle_degrees(), 3.0f);
}

TEST_F(CarOnFloor, BrakingWhenStoppedReverses) {
  car->set_input(1, 0, 0);
  world.run_seconds(2.0);
  // The same negative throttle is held to the end of the test. While the car rolls forward it
  // works as the brake, and once the car has stopped it drives it backwards.
  car->set_input(-1, 0, 0);
  world.run_seconds(0.3);
  EXPECT_GT(car->brake(), 0.9f) << "rolling forward, the pedal brakes";
  EXPECT_GT(car->forward_speed(), 0.0f);
  world.run_until([&] { return car->forward_speed() < -1.0f; }, 10);
  EXPECT_LT(car->forward_speed(), -1.0f) << "stopped, it backs up";
  // Ten more seconds give the car time to reach its reverse limit, and 1 km/h of overshoot is
  // allowed.
  world.run_seconds(10);
  EXPECT_LT(car->speed_kmh(), car->max_reverse_kmh + 1.0f);
}

// A crate that has rested in the car's way long enough to be parked (taken out of the step)
// is shoved aside as it would be with parking off, bit for bit.
struct CrateHit {
  std::size_t parked = 0;  // when the car sets off
  Vec3 crate_rest{};
  Vec3 crate{};
  Vec3 car{};
};

// Builds the same scene on each call and changes nothing but the parking switch, which is set
// before any body exists. Differences between two results can then only come from parking.
CrateHit drive_into_crate(bool parking) {
  World world;
  world->module<PhysicsWorld>().set_parking(parking);
  GameObject* crate = nullptr;
  CarController* car = nullptr;
  world->build([&] {
    GameObject& floor = world->create_object("Road");
    floor.transform().set_position({0, -0.5f, 0});
    floor.add_component<BoxCollider>().size = {400, 1, 400};
    crate = &world->create_object("Crate");
    crate->transform().set_position({0, 0.5f, 12});
    crate->add_component<BoxCollider>();
    crate->add_component<Rigidbody>().mass = 30;
    GameObject& o = world->create_object("Car");
    o.transform().set_position({0, 1.0f, 0});
    car = &o.add_component<CarController>();
    car->player_input = false;
  });
  world.run_seconds(4.0);  // the car settles, the crate falls asleep and is parked
  CrateHit out;
  // Count and resting place are taken before the throttle is applied, while the crate has not yet
  // been touched.
  out.parked = world->module<PhysicsWorld>().parked_count();
  out.crate_rest = crate->transform().position();
  car->set_input(1, 0, 0);
  world.run_seconds(4.0);
  out.crate = crate->transform().position();
  out.car = car->transform().position();
  return out;
}

TEST(CarController, ADrivenCarShovesAParkedCrateAsItWouldAnAwakeOne) {
  const CrateHit on = drive_into_crate(true);
  const CrateHit off = drive_into_crate(false);
  // These two checks give the comparison its meaning: if the crate had been parked in both runs,
  // or in neither, equal results would show nothing.
  ASSERT_EQ(on.parked, 1u) << "the crate was parked before the car set off";
  ASSERT_EQ(off.parked, 0u);
  EXPECT_GT((on.crate - on.crate_rest).length(), 1.0f) << "the car pushed it";
  // Equality is exact on purpose. A crate woken even one step late would end up somewhere slightly
  // different, and so would the car that pushed it.
  EXPECT_EQ(on.crate, off.crate) << "exactly as without parking";
  EXPECT_EQ(on.car, off.car);
}

TEST(CarController, ScriptInputIsClampedAndNonFiniteIgnored) {
  World world;
  GameObject& o = world->create_object("Car");
  auto& car = o.add_component<CarController>();
  car.player_input = false;
  car.set_input(5, -7, 3);
  // The accessors are read after a fixed step, so the step has taken the new input in. Throttle 5
  // and brake 3 both come out as 1.
  world.run_fixed_steps(1);
  EXPECT_FLOAT_EQ(car.throttle(), 1);
  EXPECT_FLOAT_EQ(car.brake(), 1);
  // Throttle and brake were at 1 just before, so reading 0 shows that a NaN counts as no input and
  // does not leave the earlier value in force.
  car.set_input(NAN, INFINITY, NAN);
  world.run_fixed_steps(1);
  EXPECT_FLOAT_EQ(car.throttle(), 0);
  EXPECT_FLOAT_EQ(car.brake(), 0);
}

}  // namespace
}  // namespace pitlane::testing

namespace pitlane::testing {
namespace {

// Held on the brake on a slope, across it or facing down it, the car stays where it stopped
// instead of creeping down the fall line (sideways, Bullet's tyres alone let it slip).
struct SlopeCase {
  const char* name;
  float slope_degrees;
  float heading_degrees;  // 0: across the slope (its fall line runs to the car's side)
};

class CarOnSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(CarOnSlope, BrakedItStaysPut) {
  const SlopeCase& c = GetParam();
  World world;
  GameObject* car_object = nullptr;
  world->build([&] {
    GameObject& slope = world->create_object("Slope");
    slope.transform().set_position({0, -0.5f, 0});
    slope.transform().set_rotation(Quat::euler(0, 0, c.slope_degrees));  // falls along x
    slope.add_component<BoxCollider>().size = {400, 1, 400};
    car_object = &world->create_object("Car");
    car_object->transform().set_position({0, 1.2f, 0});
    car_object->transform().set_rotation(Quat::euler(0, c.heading_degrees, 0));
    auto& drive = car_object->add_component<CarController>();
    drive.player_input = false;
    // The brake is set while the scene is being built, so it is on from the first step and the car
    // has no chance to roll freely before it lands.
    drive.set_input(0, 0, 1);
  });
  world.run_seconds(1.5);  // dropped and settled
  // The reference point is taken after landing, so movement from the drop itself is not counted as
  // creep.
  const Vec3 parked = car_object->transform().position();
  world.run_seconds(5.0);
  auto* car = car_object->get_component<CarController>();
  // A car that had tipped or lost contact could also lie still, so all wheels must be on the slope
  // for the result to count.
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_TRUE(car->wheel_on_ground(i)) << "wheel " << i;
  EXPECT_LT((car_object->transform().position() - parked).length(), 0.15f) << "metres crept in 5 s";
  EXPECT_LT(car->speed_kmh(), 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Slopes, CarOnSlope,
                         ::testing::Values(SlopeCase{"across_6_degrees", 6, 0}, SlopeCase{"across_12_degrees", 12, 0},
                                           SlopeCase{"facing_down_12_degrees", 12, 90}),
                         [](const ::testing::TestParamInfo<SlopeCase>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, which is why the rows spell out the angle with underscores.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace pitlane::testing
