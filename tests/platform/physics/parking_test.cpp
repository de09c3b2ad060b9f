// A body at rest long enough is taken out of the step (parked) until anything could move it.
// Parking must change nothing: every change that reaches a parked crate plays out bit for bit
// as it does for the same crate with parking off.

#include <gtest/gtest.h>

#include <string>

#include "physics_test_util.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

// Runs a crate to rest on a floor, applies one change to it or its surroundings, lets the world
// run on and compares how the crate ends up with parking on and off. A table of cases supplies the
// changes, and each case is played twice in separate worlds, so the parking switch is the one
// difference between the runs. The single tests after the table cover what that comparison can't
// show: the first step after a change, crates that touch, and a parked crate being destroyed.
struct ParkCase {
  const char* name;
  bool moves;  // whether the change sets the crate moving
  // A plain function pointer, so the lambdas in the table can't capture anything and must reach
  // the scene through these three arguments.
  void (*change)(World& world, GameObject& crate, GameObject& floor);
};

struct Outcome {
  std::size_t parked_before = 0;  // parked bodies just before the change
  std::size_t parked_after = 0;   // 2 s after it
  Vec3 rest{};
  Vec3 position{};
  Quat rotation{};
  Vec3 velocity{};
};

constexpr double kRestSeconds = 4.0;  // asleep after about 2 s, parked a second later

Outcome play(const ParkCase& c, bool parking) {
  World world;
  auto& physics = world->module<PhysicsWorld>();
  // Set before the first step, so the whole run, settling included, has the same setting.
  physics.set_parking(parking);
  GameObject& floor = make_floor(world.rt());
  GameObject& crate = world->create_object("Crate");
  crate.transform().set_position({0, 0.5f, 0});
  crate.add_component<BoxCollider>();
  auto& body = crate.add_component<Rigidbody>();
  body.mass = 20;
  world.run_seconds(kRestSeconds);
  Outcome out;
  // Read before the change, which may itself take the crate out of parking.
  out.parked_before = physics.parked_count();
  out.rest = crate.transform().position();
  c.change(world, crate, floor);
  // Two seconds is shorter than the roughly three a body needs to be parked, so a crate that was
  // moved and lies still again is not yet parked when the count is read.
  world.run_seconds(2.0);
  out.parked_after = physics.parked_count();
  out.position = crate.transform().position();
  out.rotation = crate.transform().rotation();
  out.velocity = body.velocity();
  return out;
}

GameObject& heavy_ball(World& w, Vec3 at) {
  GameObject& ball = make_ball(w.rt(), at);
  ball.get_component<Rigidbody>()->mass = 50;
  return ball;
}

class Parking : public ::testing::TestWithParam<ParkCase> {};

TEST_P(Parking, AParkedCrateCarriesOnExactlyAsASleepingOne) {
  const Outcome on = play(GetParam(), true);
  const Outcome off = play(GetParam(), false);
  // If the crate were not parked here, both runs would take the same path and the comparisons
  // below would prove nothing.
  ASSERT_EQ(on.parked_before, 1u) << "the resting crate was parked";
  ASSERT_EQ(off.parked_before, 0u);
  EXPECT_EQ(on.rest, off.rest);
  EXPECT_EQ(on.position, off.position) << "the same pose, bit for bit";
  EXPECT_EQ(on.rotation, off.rotation);
  EXPECT_EQ(on.velocity, off.velocity);
  // Measured from the resting pose, so a jump made by code counts as movement even if the crate
  // then stands still.
  const bool moved = (on.position - on.rest).length() > 0.01f;
  EXPECT_EQ(moved, GetParam().moves);
  if (GetParam().moves) {
    EXPECT_EQ(on.parked_after, 0u) << "back in the step by the time it moves";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Parking,
    ::testing::Values(
        ParkCase{"BallRollsIntoIt", true,
                 [](World& w, GameObject&, GameObject&) {
                   // The ball's face starts at x = -3.5 and the crate's is at -0.5, so at 8 m/s
                   // the 3 m gap closes in about 0.4 s, well inside the 2 s run.
                   heavy_ball(w, {-4, 0.5f, 0}).get_component<Rigidbody>()->set_velocity({8, 0, 0});
                 }},
        ParkCase{"BallDroppedOnItsEdge", true,
                 [](World& w, GameObject&, GameObject&) {
                   // The ball spans x = 0.2 to 1.2 and so catches the crate's edge at 0.5, after
                   // falling for about a second. The 500 replaces the 50 set by heavy_ball.
                   heavy_ball(w, {0.7f, 6, 0}).get_component<Rigidbody>()->mass = 500;
                 }},
        ParkCase{"FarBallRolls", false,
                 [](World& w, GameObject&, GameObject&) {
                   // At 3 m/s the ball covers at most 6 m in the run and stays 10 m away from the
                   // crate along x.
                   heavy_ball(w, {-10, 0.5f, 10}).get_component<Rigidbody>()->set_velocity({0, 0, -3});
                 }},
        ParkCase{"VelocitySet", true,
                 [](World&, GameObject& crate, GameObject&) {
                   crate.get_component<Rigidbody>()->set_velocity({3, 0, 0});
                 }},
        ParkCase{"ImpulseAdded", true,
                 [](World&, GameObject& crate, GameObject&) {
                   // 60 / 20 kg gives 3 m/s, the same speed as in VelocitySet.
                   crate.get_component<Rigidbody>()->add_impulse({60, 0, 0});
                 }},
        ParkCase{"ForceAdded", true,
                 [](World&, GameObject& crate, GameObject&) {
                   crate.get_component<Rigidbody>()->add_force({6000, 0, 0});
                 }},
        ParkCase{"WokenUp", false,
                 [](World&, GameObject& crate, GameObject&) { crate.get_component<Rigidbody>()->wake_up(); }},
        ParkCase{"MovedByCode", true,
                 [](World&, GameObject& crate, GameObject&) {
                   crate.transform().set_position({2, 0.5f, 1});
                 }},
        ParkCase{"ColliderResized", true,
                 [](World&, GameObject& crate, GameObject&) {
                   // Half the new height is 1.5, so with the centre still at y = 0.5 the box
                   // reaches 1 m into the floor and has to be pushed out.
                   crate.get_component<BoxCollider>()->size = {1, 3, 1};
                 }},
        ParkCase{"ColliderCentreRaised", true,
                 [](World&, GameObject& crate, GameObject&) {
                   // The box now spans y = 1 to 2, leaving 1 m of air beneath it.
                   crate.get_component<BoxCollider>()->center = {0, 1, 0};  // the crate drops onto it
                 }},
        ParkCase{"MadeLighter", false,
                 [](World&, GameObject& crate, GameObject&) { crate.get_component<Rigidbody>()->mass = 2; }},
        ParkCase{"GravityOff", false,
                 [](World&, GameObject& crate, GameObject&) { crate.get_component<Rigidbody>()->use_gravity = false; }},
        ParkCase{"SupportRemoved", true, [](World& w, GameObject&, GameObject& floor) { w->destroy_immediate(floor); }},
        ParkCase{"GravityTurnedSideways", true,
                 [](World& w, GameObject&, GameObject&) {
                   w->module<PhysicsWorld>().set_gravity({9, -9.81f, 0});
                 }},
        ParkCase{"SceneryMovedIntoIt", true,
                 [](World& w, GameObject&, GameObject&) {
                   GameObject& post = w->create_object("Post");
                   post.transform().set_position({3, 0.5f, 0});
                   post.add_component<BoxCollider>();
                   // This step lets the world take in the post while it stands clear of the crate,
                   // so what follows is a move of known scenery rather than a new collider.
                   w.run_fixed_steps(1);
                   // The post's near face is now at x = 0.3, 0.2 m inside the crate.
                   post.transform().set_position({0.8f, 0.5f, 0});
                 }},
        ParkCase{"TriggerPlacedAroundIt", false,
                 [](World& w, GameObject&, GameObject&) {
                   make_trigger_box(w.rt(), {0, 1, 0}, {4, 4, 4});
                 }}),
    [](const ::testing::TestParamInfo<ParkCase>& p) { return std::string(p.param.name); });

TEST(Parking, AVelocitySetOnAParkedCrateMovesItInThatStep) {
  World world;
  make_floor(world.rt());
  GameObject& crate = world->create_object("Crate");
  crate.transform().set_position({0, 0.5f, 0});
  crate.add_component<BoxCollider>();
  auto& body = crate.add_component<Rigidbody>();
  world.run_seconds(kRestSeconds);
  ASSERT_EQ(world->module<PhysicsWorld>().parked_count(), 1u);
  const Vec3 rest = crate.transform().position();
  body.set_velocity({3, 0, 0});
  world.run_fixed_steps(1);
  // One step at 3 m/s is about 0.06 m, so 0.01 leaves room for friction yet fails if the crate
  // starts a step late.
  EXPECT_GT(crate.transform().position().x, rest.x + 0.01f);
  EXPECT_FALSE(body.is_sleeping());
}

TEST(Parking, CratesTouchingEachOtherStayInTheStepAndWakeTogether) {
  World world;
  make_floor(world.rt());
  std::vector<GameObject*> crates;
  for (int i = 0; i < 2; ++i) {
    GameObject& crate = world->create_object("Crate");
    // Centres 1 m apart put the two crates face to face at x = 0.5.
    crate.transform().set_position({1.0f * static_cast<float>(i), 0.5f, 0});
    crate.add_component<BoxCollider>();
    crate.add_component<Rigidbody>();
    crates.push_back(&crate);
  }
  world.run_seconds(kRestSeconds);
  // Shows that the zero count below isn't just due to a crate that is still awake.
  ASSERT_TRUE(crates[0]->get_component<Rigidbody>()->is_sleeping());
  EXPECT_EQ(world->module<PhysicsWorld>().parked_count(), 0u) << "a neighbour could wake either";
  const Vec3 rest = crates[0]->transform().position();
  crates[1]->get_component<Rigidbody>()->set_velocity({-4, 0, 0});  // shoves the other one
  world.run_seconds(1.0);
  EXPECT_LT(crates[0]->transform().position().x, rest.x - 0.1f);
}

TEST(Parking, ADestroyedParkedCrateLeavesTheWorld) {
  World world;
  make_floor(world.rt());
  GameObject& crate = world->create_object("Crate");
  crate.transform().set_position({0, 0.5f, 0});
  crate.add_component<BoxCollider>();
  crate.add_component<Rigidbody>();
  world.run_seconds(kRestSeconds);
  auto& physics = world->module<PhysicsWorld>();
  ASSERT_EQ(physics.parked_count(), 1u);
  world->destroy_immediate(crate);
  // Checked with no step in between, so the count has to drop with the destruction itself.
  EXPECT_EQ(physics.parked_count(), 0u);
  world.run_seconds(0.5);
  RaycastHit hit;
  // A crate left behind would stop the ray at y = 1 instead of 0.
  ASSERT_TRUE(physics.raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_NEAR(hit.point.y, 0, 0.01f) << "the ray meets the floor, not the crate";
}

}  // namespace
}  // namespace pitlane::testing
