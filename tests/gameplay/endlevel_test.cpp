/*
 * Checks the goal of a level: when the car enters its trigger, the level completes and the goal
 * closes. The fixture builds a run scene with a goal and a visitor whose tag each test sets before
 * injecting the contact. Results are read without running a frame, so the whole effect must happen
 * inside the contact.
 */
#include "gameplay/endlevel.h"

#include <gtest/gtest.h>

#include "gameplay/run_kit.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "state/keys.h"

namespace pitlane {
namespace {

class EndLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::select_modes(1);
    world->build([&] {
      run = testing::add_run(world.rt());
      GameObject& g = world->create_object("Goal");
      goal = g.add_component<BoxCollider>();
      goal->is_trigger = true;
      g.add_component<MinimapMarker>();
      g.add_component<endlevel>();
      GameObject& c = world->create_object("Visitor");
      visitor = c.add_component<SphereCollider>();
    });
    world.frame();
  }
  // The tag is set before the contact is injected because the handler runs during the injection
  // and tells visitors apart by tag.
  void enter(const char* tag) {
    visitor->game_object().set_tag(tag);
    world->service<PhysicsWorld>().inject_trigger_enter(*goal, *visitor);
  }

  testing::World world;
  testing::RunScene run;
  Ref<Collider> goal;
  Ref<Collider> visitor;
};

TEST_F(EndLevelTest, TheCarCompletesTheLevelAndTheGoalGoesWithItsMarker) {
  enter("Car");
  // The goal is deactivated and not destroyed, so this reference and the collider stay usable
  // after the contact.
  GameObject& g = goal->game_object();
  EXPECT_EQ(g.get_component<MinimapMarker>(), nullptr);  // gone at once, not at frame end
  EXPECT_FALSE(g.active_self());
  EXPECT_TRUE(run.manager->isCompleted);
  // The store starts without coins, so the balance equals one completion reward.
  EXPECT_EQ(world.store().get_int(keys::kCoins, 0), 500);
}

TEST_F(EndLevelTest, OtherPartiesDoNothing) {
  for (const char* tag : {"Player", "TrafficCar", "Untagged"}) {
    SCOPED_TRACE(tag);
    enter(tag);
    EXPECT_TRUE(goal->game_object().active_self());
    EXPECT_NE(goal->game_object().get_component<MinimapMarker>(), nullptr);
  }
  EXPECT_FALSE(run.manager->isCompleted);
}

TEST_F(EndLevelTest, WithoutAGameManagerTheGoalLogsAndStillCloses) {
  // The manager goes before the contact, so the goal finds nobody to report to; it must warn once
  // and close regardless.
  world->destroy_immediate(run.manager->game_object());
  enter("Car");
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_FALSE(goal->game_object().active_self());
}

}  // namespace
}  // namespace pitlane
