/*
 * Puts a walker with a PlayerFollower on a floor and checks when it stands, follows its target and
 * stops for good. Each test builds the park with its own positions and follow range, runs physics
 * steps, and then reads the walker's position, its animation, the isNear flag and the log lines
 * that tell which branch ran. Once isNear is set the walker stays where it is, however far the
 * target goes.
 */
#include "gameplay/ambient/player_follower.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/render/animation.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// Makes a one second clip with nothing but a name, which is what is_playing is asked about.
std::shared_ptr<const AnimationClip> clip(const char* name) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = 1.0f;
  return c;
}

// A floor whose top is at y = 0, a walker standing (or hovering) on it and a target without
// a collider, through real physics steps.
class Follower : public ::testing::Test {
 protected:
  // The follow range defaults to 20. It is a parameter so that a test can set it below the
  // distance at which the walker turns near.
  void build(Vec3 walker_at, Vec3 target_at, int range = 20) {
    world.scene("Park", [=](Runtime& rt) {
      GameObject& floor = rt.create_object("Floor");
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider>().size = {400, 1, 400};
      GameObject& target = rt.create_object("Target");
      target.transform().set_position(target_at);
      GameObject& walker = rt.create_object("Walker");
      walker.transform().set_position(walker_at);
      walker.add_component<CharacterController>();
      walker.add_component<Animation>();
      auto& f = walker.add_component<PlayerFollower>();
      f.Idle = clip("Idle");
      f.Walk = clip("Walk");
      f.targetPlayer = target;
      f.followRange = range;
    });
    world.load("Park");
    // A frame of zero length starts the components without using up a physics step, so tests can
    // count steps and log lines from here.
    world.frame(0);  // start
  }
  PlayerFollower& follower() { return *world->find("Walker")->get_component<PlayerFollower>(); }
  Vec3 walker() { return world->find("Walker")->transform().position(); }
  Transform& target() { return world->find("Target")->transform(); }
  Animation& animation() { return *world->find("Walker")->get_component<Animation>(); }

  World world;
};

TEST_F(Follower, StartingWithinThreeUnitsItNeverFollowsAndNeverFalls) {
  build({0, 3, 0}, {0, 3, 2});  // hovering two units above the floor
  EXPECT_TRUE(animation().is_playing("Idle"));
  EXPECT_EQ(animation().playing_wrap_mode(), WrapMode::Loop);
  world.run_fixed_steps(1);
  EXPECT_TRUE(follower().isNear);
  EXPECT_TRUE(world.log().contains("Distance: 2"));
  // The idle clip is looped by the start and set to play once by the first physics step, hence the
  // two different modes.
  EXPECT_EQ(animation().playing_wrap_mode(), WrapMode::Once);

  // Twelve units is inside the follow range of 20, so only the isNear flag keeps the walker from
  // setting off.
  target().set_position({0, 3, 12});  // out of reach again, but near is for good
  world.run_fixed_steps(60);
  // The walker still hovers at height 3: it falls only as part of following, and it never
  // followed.
  EXPECT_EQ(walker(), Vec3(0, 3, 0));
  EXPECT_FALSE(world.log().contains("InSide Outer IF"));
  EXPECT_TRUE(follower().isNear);
}

TEST_F(Follower, OutOfRangeItStandsStillUntilTheTargetComesWithinRange) {
  build({0, 1.5f, 0}, {0, 1.5f, 25});
  world.run_fixed_steps(50);
  EXPECT_EQ(walker(), Vec3(0, 1.5f, 0));
  EXPECT_FALSE(follower().isNear);
  EXPECT_EQ(world.log().count("Distance: 25"), 50u) << "one line per physics step";
  EXPECT_FALSE(world.log().contains("InSide Outer IF"));

  // Eighteen units is inside the range of 20, whereas 25 was outside, so the walker starts to
  // follow now.
  target().set_position({0, 1, 18});
  const std::size_t steps_before = world->time().fixed_step_count;
  // Frames of exactly one physics step let the wait end on the step that sets isNear, so the count
  // below is not rounded up to a longer frame.
  ASSERT_TRUE(world.run_until([&] { return follower().isNear; }, 5.0, world->time().fixed_delta_time));
  const auto steps = world->time().fixed_step_count - steps_before;
  // 60 units per second forward with the defaults: from 18 to within 3 in well under a second.
  EXPECT_LT(steps, 30);
  // Covering 15 units at 60 per second takes about a quarter of a second; the lower bound rules
  // out a jump straight to the target.
  EXPECT_GT(steps, 8);
  EXPECT_TRUE(world.log().contains("InSide Outer IF"));
  EXPECT_TRUE(world.log().contains("Inside Inner IF")) << "it landed on the floor while following";
  const Vec3 stopped = walker();
  EXPECT_LE(distance(stopped, target().position()), 3.0f);
  EXPECT_GT(stopped.z, 14.0f);
  EXPECT_NEAR(stopped.x, 0.0f, 1e-3f);
  EXPECT_LT(stopped.y, 1.2f) << "fell onto the floor";
  EXPECT_GT(dot(world->find("Walker")->transform().forward(), Vec3::forward()), 0.99f);

  target().set_position({0, 1, 30});  // it never follows again
  world.run_fixed_steps(30);
  // Compares exactly, without a tolerance, because a walker that is near must not move at all.
  EXPECT_EQ(walker(), stopped);
}

TEST_F(Follower, WalkPlaysWhileFollowing) {
  build({0, 1, 0}, {0, 1, 15});
  world.run_fixed_steps(3);
  EXPECT_TRUE(animation().is_playing("Walk"));
  EXPECT_EQ(animation().playing_wrap_mode(), WrapMode::Once);
  EXPECT_GT(walker().z, 0.5f);
}

TEST_F(Follower, BeyondASmallRangeButWithinFiveItTurnsNear) {
  // The distance of 4.5 is past the range of 4, so the walker doesn't follow, yet it is within 5,
  // which is enough to set isNear.
  build({0, 1, 0}, {0, 1, 4.5f}, 4);
  world.run_fixed_steps(1);
  EXPECT_TRUE(follower().isNear);
  EXPECT_TRUE(animation().is_playing("Idle"));
  EXPECT_EQ(walker(), Vec3(0, 1, 0));
}

TEST_F(Follower, NothingMovesAtTimeScaleZero) {
  // The same layout makes the walker follow at normal speed, so here only the time scale can hold
  // it back.
  build({0, 1, 0}, {0, 1, 15});
  world->set_time_scale(0);
  world.run_seconds(1.0);
  EXPECT_EQ(walker(), Vec3(0, 1, 0));
  EXPECT_FALSE(world.log().contains("InSide Outer IF"));
}

}  // namespace
}  // namespace pitlane
