/*
 * Drives a character controller through real physics steps and checks where it ends up, whether it
 * reports being grounded, and how it meets walls, slopes, edges, triggers and moving bodies. The
 * fixture drops a character above a floor, and a small walking component turns a wanted velocity
 * into one move per step. Tests therefore first run two seconds so that it lands, and only then
 * set the walk velocity or place other bodies. The slope test switches the walker off and calls
 * move itself.
 */
#include "platform/physics/character_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

// Walks like the game's follower: gravity accumulates while airborne, and every physics step
// moves the controller by the velocity times the step.
struct Walker : Component {
  Vec3 walk{};  // horizontal velocity, units per second
  float gravity = 20;
  Vec3 motion{};
  int grounded_steps = 0;
  // Being grounded here is the outcome of the previous move; it resets the whole motion, dropping
  // any built-up falling speed. Gravity is then applied even when standing, so each step presses
  // the character down a little and renews contact: with 0.02 s steps, 20 * 0.02 * 0.02 = 0.008
  // units. In the air the last horizontal velocity carries on, and a new walk value waits for
  // landing.
  void fixed_update() override {
    auto& cc = *game_object().get_component<CharacterController>();
    const float dt = runtime().time().delta_time;
    if (cc.is_grounded()) motion = walk;
    motion.y -= gravity * dt;
    cc.move(motion * dt);
    if (cc.is_grounded()) ++grounded_steps;
  }
};

class CharacterOnFloor : public ::testing::Test {
 protected:
  void SetUp() override {
    make_floor(world.rt());
    GameObject& o = world->create_object("Character");
    o.transform().set_position({0, 3, 0});
    cc = &o.add_component<CharacterController>();
    walker = &o.add_component<Walker>();
    character = &o;
  }
  World world;
  GameObject* character = nullptr;
  CharacterController* cc = nullptr;
  Walker* walker = nullptr;
};

TEST_F(CharacterOnFloor, FallsAndStandsGroundedOnTheFloor) {
  // Five steps of 0.02 s fall only 0.008 * (1 + 2 + 3 + 4 + 5) = 0.12 units, far less than the two
  // units between its feet and the floor.
  world.run_fixed_steps(5);
  EXPECT_FALSE(cc->is_grounded());
  world.run_seconds(2.0);
  EXPECT_TRUE(cc->is_grounded());
  // Height 2 stands with its centre one unit up, a skin's width above the floor.
  EXPECT_NEAR(character->transform().position().y, 1.0f, cc->skin_width + 0.01f);
  const int before = walker->grounded_steps;
  world.run_fixed_steps(20);
  EXPECT_EQ(walker->grounded_steps, before + 20) << "standing still stays grounded";
}

TEST_F(CharacterOnFloor, WalksAcrossTheFloorAndStaysGrounded) {
  world.run_seconds(2.0);
  walker->walk = {0, 0, 5};
  // Fifty steps are one second, so 5 units a second should cover 5 units.
  world.run_fixed_steps(50);
  EXPECT_NEAR(character->transform().position().z, 5.0f, 0.15f);
  EXPECT_NEAR(character->transform().position().y, 1.0f, 0.05f);
  EXPECT_TRUE(cc->is_grounded());
  EXPECT_NEAR(cc->velocity().z, 5.0f, 0.2f);
}

TEST_F(CharacterOnFloor, WallStopsItAndItSlidesAlong) {
  GameObject& wall = world->create_object("Wall");
  wall.transform().set_position({0, 1, 3});
  wall.add_component<BoxCollider>().size = {20, 2, 1};
  world.run_seconds(2.0);
  walker->walk = {2, 0, 5};
  world.run_seconds(1.0);
  const Vec3 p = character->transform().position();
  // The wall is one unit thick around z = 3, so its near face is at 2.5 and the centre must stop
  // one radius before that. Unhindered, the sideways 2 units a second would reach x = 2.
  EXPECT_LT(p.z, 2.5f - cc->radius + 0.001f) << "it went into the wall";
  EXPECT_GT(p.z, 2.5f - cc->radius - 0.1f) << "it stopped short";
  EXPECT_GT(p.x, 1.5f) << "it slid along the wall";
}

struct SlopeCase {
  float degrees;
  bool climbs;
};

class CharacterOnSlope : public CharacterOnFloor, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(CharacterOnSlope, WalksUpGentleSlopesOnly) {
  // A long plank tilted up along +Z, its lower end buried in the floor at z = 2.
  GameObject& ramp = world->create_object("Ramp");
  const float a = GetParam().degrees * kDegToRad;
  // Half the length is 5, so the plank's centre line starts at y = -0.5, z = 2 whatever the angle,
  // which keeps its lower top edge just under the floor.
  ramp.transform().set_position({0, 5 * std::sin(a) - 0.5f, 2 + 5 * std::cos(a)});
  ramp.transform().set_euler_angles({-GetParam().degrees, 0, 0});
  ramp.add_component<BoxCollider>().size = {6, 1, 10};
  world.run_seconds(2.0);
  // Pressing on at 4 units a second forward, barely downwards, grounded or not.
  walker->set_enabled(false);
  for (int i = 0; i < 150; ++i) {
    cc->move({0, -0.002f, 0.08f});
    world.run_fixed_steps(1);
  }
  const float y = character->transform().position().y;
  // Standing on the floor puts the centre near y = 1, so the two bounds leave a gap between
  // climbing and staying at the foot.
  if (GetParam().climbs) {
    EXPECT_GT(y, 2.0f) << "it did not get up the ramp";
  } else {
    EXPECT_LT(y, 1.5f) << "it climbed a slope too steep to walk";
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, CharacterOnSlope, ::testing::Values(SlopeCase{25, true}, SlopeCase{65, false}),
                         [](const auto& p) { return std::to_string(static_cast<int>(p.param.degrees)) + "Degrees"; });

TEST_F(CharacterOnFloor, WalkingOffAnEdgeUngroundsAndFalls) {
  world.run_seconds(2.0);
  // Starts near the edge, with the feet just above floor height, so that 1.5 seconds at 5 units a
  // second carries it over and leaves time to fall.
  character->transform().set_position({19, 1.02f, 0});
  walker->walk = {5, 0, 0};
  world.run_seconds(1.5);
  EXPECT_FALSE(cc->is_grounded());
  EXPECT_LT(character->transform().position().y, -2.0f);
}

TEST_F(CharacterOnFloor, EntersTriggersAsAMovingParty) {
  GameObject& zone = make_trigger_box(world.rt(), {0, 1, 4}, {4, 2, 1}, "Zone");
  auto& zone_log = zone.add_component<TriggerLog>();
  auto& own_log = character->add_component<TriggerLog>();
  world.run_seconds(2.0);
  walker->walk = {0, 0, 5};
  world.run_seconds(2.0);
  // The zone spans z = 3.5 to 4.5, so passing 5 means the character went right through it, and
  // each side must have logged the other exactly once.
  EXPECT_GT(character->transform().position().z, 5.0f) << "a trigger does not block";
  ASSERT_EQ(zone_log.hits.size(), 1u);
  EXPECT_EQ(zone_log.hits[0].other, "Character");
  ASSERT_EQ(own_log.hits.size(), 1u);
  EXPECT_EQ(own_log.hits[0].other, "Zone");
}

TEST_F(CharacterOnFloor, DynamicBodiesBumpIntoIt) {
  world.run_seconds(2.0);
  GameObject& ball = make_ball(world.rt(), {-4, 1, 0});
  auto& rb = *ball.get_component<Rigidbody>();
  // Without gravity the ball stays level with the character's centre; unobstructed, it would reach
  // x = 4 in the two seconds.
  rb.use_gravity = false;
  rb.set_velocity({4, 0, 0});
  world.run_seconds(2.0);
  EXPECT_LT(ball.transform().position().x, -0.9f) << "the ball passed through the character";
}

TEST(CharacterController, NotGroundedInTheAir) {
  World world;
  GameObject& o = world->create_object("Character");
  auto& cc = o.add_component<CharacterController>();
  // No physics step runs here: move must shift the transform at once, and with nothing below it
  // the full distance is kept.
  cc.move({0, -0.1f, 0});
  EXPECT_FALSE(cc.is_grounded());
  EXPECT_NEAR(o.transform().position().y, -0.1f, 1e-5f);
}

}  // namespace
}  // namespace pitlane::testing
