/*
 * Checks that a held rock is let go by the car's contact and by no other tag tried here. The
 * fixture builds a kinematic rock 20 m up, a trigger and one visitor, and enter() retags that
 * visitor before injecting its contact, so one collider plays all the parties. The checks then
 * read the body's kinematic flag and its height after some simulated time.
 */
#include "gameplay/rockfall.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "support/world.h"

namespace pitlane {
namespace {

class RockfallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world->build([&] {
      GameObject& r = world->create_object("Rock");
      r.transform().set_position({0, 20, 0});
      r.add_component<SphereCollider>();
      Rigidbody& body = r.add_component<Rigidbody>();
      // Kinematic bodies ignore gravity, so the rock stays at 20 until the flag is cleared.
      body.is_kinematic = true;
      rock = body;
      GameObject& t = world->create_object("RockTrigger");
      trigger = t.add_component<BoxCollider>();
      trigger->is_trigger = true;
      t.add_component<rockfall>().rock = r;
      visitor = world->create_object("Visitor").add_component<SphereCollider>();
    });
    world.frame();
  }
  void enter(const char* tag) {
    visitor->game_object().set_tag(tag);
    world->service<PhysicsWorld>().inject_trigger_enter(*trigger, *visitor);
  }
  [[nodiscard]] float rock_height() { return rock->transform().position().y; }

  testing::World world;
  Ref<Rigidbody> rock;
  Ref<Collider> trigger;
  Ref<Collider> visitor;
};

TEST_F(RockfallTest, TheCarReleasesTheRockWhichThenFalls) {
  world.run_seconds(0.5);
  EXPECT_FLOAT_EQ(rock_height(), 20.0f);
  enter("Car");
  EXPECT_FALSE(rock->is_kinematic);
  world.run_seconds(1.0);
  EXPECT_LT(rock_height(), 17.0f);  // about 4.9 m in the first second
  enter("Car");                     // later contacts change nothing
  EXPECT_FALSE(rock->is_kinematic);
}

TEST_F(RockfallTest, OtherPartiesLeaveTheRockHeld) {
  enter("Player");
  enter("TrafficCar");
  world.run_seconds(1.0);
  EXPECT_TRUE(rock->is_kinematic);
  EXPECT_FLOAT_EQ(rock_height(), 20.0f);
}

TEST_F(RockfallTest, ARockWithoutABodyIsLogged) {
  // The reference is to the Rigidbody, so only that component goes; the rock object and the
  // trigger's link to it remain.
  world->destroy_immediate(*rock);
  enter("Car");
  EXPECT_EQ(world.log().error_count(), 0u);
  // An ASSERT, because back() on an empty log would be undefined.
  ASSERT_GE(world.log().size(), 1u);
  EXPECT_EQ(world.log().entries().back().level, LogLevel::Warning);
}

}  // namespace
}  // namespace pitlane
