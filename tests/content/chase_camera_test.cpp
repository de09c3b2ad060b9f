// The chase camera sits behind and above the car, and is pulled in front of whatever would
// stand between it and the car (a wall, a tree, a rail) instead of looking through it.

#include "content/chase_camera.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

struct CameraCase {
  const char* name;
  bool wall;         // a wall across the line from the car to where the camera wants to be
  float max_behind;  // how far behind the car the camera may end up
  float min_behind;
};

TEST(ChaseCamera, StaysBehindTheCarAndInFrontOfWalls) {
  const CameraCase cases[] = {
      {"open road: at its full distance", false, 10.5f, 9.5f},
      {"a wall 5 m behind: in front of it", true, 4.6f, 2.0f},
  };
  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    GameObject* camera = nullptr;
    world.scene("Chase", [&](Runtime& rt) {
      GameObject& car = rt.create_object("Car");
      car.set_tag("Car");
      car.add_component<BoxCollider>().size = {2, 1.2f, 4};
      if (c.wall) {
        GameObject& wall = rt.create_object("Wall");
        wall.transform().set_position({0, 2, -5});
        wall.add_component<BoxCollider>().size = {20, 8, 0.5f};
      }
      camera = &rt.create_object("Camera");
      auto& chase = camera->add_component<ChaseCamera>();
      chase.distance = 10;
      chase.height = 4.5f;
    });
    world.load("Chase");
    world.run_frames(3);
    const Vec3 p = camera->transform().position();
    EXPECT_LE(-p.z, c.max_behind);
    EXPECT_GE(-p.z, c.min_behind);
    EXPECT_GT(p.y, 1.0f) << "above the ground";
    // Looking at the car, whichever way it was pulled.
    EXPECT_GT(camera->transform().forward().z, 0.3f);
  }
}

}  // namespace
}  // namespace pitlane
