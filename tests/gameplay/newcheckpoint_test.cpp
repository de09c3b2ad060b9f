/*
 * Sends a traffic car's contact and then the car's into one checkpoint trigger, and checks that
 * only the second reveals the linked object and retires the checkpoint with its marker.
 */
#include "gameplay/newcheckpoint.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "support/world.h"

namespace pitlane {
namespace {

TEST(NewCheckpoint, TheCarRevealsTheNextAndRemovesThisOneWithItsMarker) {
  testing::World world;
  Ref<Collider> checkpoint, car, other;
  Ref<GameObject> next;
  world->build([&] {
    GameObject& n = world->create_object("Checkpoint2");
    // Starting inactive is what lets the checks below show that the car's contact switched it on.
    n.set_active(false);
    next = n;
    GameObject& c = world->create_object("Checkpoint1");
    checkpoint = c.add_component<BoxCollider>();
    checkpoint->is_trigger = true;
    c.add_component<MinimapMarker>();
    c.add_component<NEWCHECKPOINT>().newcheckpoint = n;
    GameObject& v = world->create_object("Car");
    v.set_tag("Car");
    car = v.add_component<SphereCollider>();
    GameObject& t = world->create_object("Traffic");
    t.set_tag("TrafficCar");
    other = t.add_component<SphereCollider>();
  });
  world.frame();
  PhysicsWorld& physics = world->service<PhysicsWorld>();

  // The foreign contact has to come first, because the car's contact deactivates the checkpoint
  // and there would be nothing left to compare.
  physics.inject_trigger_enter(*checkpoint, *other);
  EXPECT_TRUE(checkpoint->game_object().active_self());
  EXPECT_FALSE(next->active_self());

  physics.inject_trigger_enter(*checkpoint, *car);
  EXPECT_TRUE(next->active_self());
  EXPECT_FALSE(checkpoint->game_object().active_self());
  // The object is still reachable here, so a null result means the marker itself is gone.
  EXPECT_EQ(checkpoint->game_object().get_component<MinimapMarker>(), nullptr);
}

}  // namespace
}  // namespace pitlane
