/*
 * Checks that the minimap hangs above its target looking down, keeps its height in the store, and
 * is reachable through a static instance, and that markers can be taken off objects. The follow
 * tests move the target and then run a frame, since the map is placed during the frame and not by
 * set_target.
 */
#include "platform/minimap/minimap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/runtime.h"
#include "platform/minimap/minimap_marker.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

// Makes a new map object on each call, so calling it twice in one test leaves two minimaps alive.
Minimap& make_map(World& world) { return world->create_object("map").add_component<Minimap>(); }

TEST(MinimapTest, FollowsItsTargetFromAboveLookingDown) {
  World world;
  Minimap& map = make_map(world);
  GameObject& car = world->create_object("CarNumber2");
  car.transform().set_position({10, 1, -4});
  world.frame();
  EXPECT_EQ(map.transform().position(), Vec3{}) << "nothing to follow yet";

  map.set_target(car);
  world.frame();
  // The height is added to the target's own y, here 1, rather than used as a world height.
  expect_near(map.transform().position(), {10, 1 + Minimap::kDefaultHeight, -4});
  expect_near(map.transform().forward(), {0, -1, 0});

  car.transform().set_position({-3, 0, 7});
  car.transform().set_euler_angles({0, 90, 0});
  world.frame();
  expect_near(map.transform().position(), {-3, Minimap::kDefaultHeight, 7});
  SCOPED_TRACE("the car's heading points up the map");
  expect_near(map.transform().up(), car.transform().forward());

  world->destroy_immediate(car);
  world.frame();
  SCOPED_TRACE("the target is gone: the map stays where it was");
  expect_near(map.transform().position(), {-3, Minimap::kDefaultHeight, 7});
}

TEST(MinimapTest, TheHeightIsKeptInTheStoreAcrossRestarts) {
  World world;
  EXPECT_EQ(make_map(world).height(), 60.0f);
  // Set on a second map, so the value can reach the one made after the restart only through the
  // store.
  make_map(world).set_height(35.0f);
  EXPECT_EQ(world.store().get_float("MinimapCameraHeight", 0), 35.0f);
  world.restart();
  EXPECT_EQ(make_map(world).height(), 35.0f);
}

TEST(MinimapTest, ADamagedStoredHeightFallsBackToTheDefault) {
  // A stored 0.5 is replaced by the default, not raised to the minimum of 1; only set_height
  // clamps, as the -1 below shows.
  const float cases[] = {-5.0f, 0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
  for (float stored : cases) {
    World world;
    world.store().set_float("MinimapCameraHeight", stored);
    EXPECT_EQ(make_map(world).height(), Minimap::kDefaultHeight) << stored;
  }
  World world;
  Minimap& map = make_map(world);
  map.set_height(-1);
  EXPECT_EQ(map.height(), 1.0f);
}

TEST(MinimapTest, InstanceIsTheLiveMinimapOfTheCurrentRuntime) {
  World world;
  EXPECT_EQ(Minimap::instance(), nullptr);
  Minimap& first = make_map(world);
  EXPECT_EQ(Minimap::instance(), &first);
  Minimap& second = make_map(world);
  EXPECT_EQ(Minimap::instance(), &second);
  // The first map is still alive here, yet instance does not fall back to it: only the latest one
  // made is remembered.
  world->destroy_immediate(second.game_object());
  EXPECT_EQ(Minimap::instance(), nullptr) << "a destroyed minimap is never handed out";
  world.restart();
  EXPECT_EQ(Minimap::instance(), nullptr) << "a new process starts without one";
}

TEST(MinimapMarkerTest, RemoveTakesTheMarkerOffAtOnceAndKeepsTheObject) {
  World world;
  GameObject& goal = world->create_object("endlevel");
  Ref<MinimapMarker> marker = goal.add_component<MinimapMarker>();
  // The Ref turns false once its component is destroyed, which is how the test sees the removal
  // without touching freed memory.
  marker->remove();
  EXPECT_FALSE(marker) << "gone inside the call, not at the end of the frame";
  EXPECT_EQ(goal.get_component<MinimapMarker>(), nullptr);
  EXPECT_TRUE(goal.active_self());
  EXPECT_FALSE(MinimapMarker::remove_from(goal));

  GameObject& checkpoint = world->create_object("checkpoint");
  checkpoint.add_component<MinimapMarker>();
  EXPECT_TRUE(MinimapMarker::remove_from(checkpoint));
  EXPECT_TRUE(world->find_objects_of_type<MinimapMarker>(true).empty());
  world.frame();
}

}  // namespace
}  // namespace pitlane
