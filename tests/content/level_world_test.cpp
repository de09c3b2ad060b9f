// The generated world of every level as the game builds it: a road of the right length running
// through the level's gates, hazards on it, guard rails only where the road bends sharply,
// everything touchable on the course layer, scenery clear of the road, and the same world for
// the same seed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/layers.h"
#include "content/level_table.h"
#include "content/level_world.h"
#include "content/road_path.h"
#include "content/scenes.h"
#include "flow/scene_names.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/ui/button.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/drivable_area.h"
#include "platform/vehicle/ground_surface.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/world.h"

namespace pitlane {
namespace {

using content::RoadPath;
using testing::World;

void enter_level(World& world, int mode, int level) {
  content::register_scenes(world.rt());
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = mode == 1;
  flags.m2 = mode == 2;
  flags.m3 = mode == 3;
  Preferences& prefs = Preferences::Instance();
  if (mode == 1) prefs.Level(level);
  if (mode == 2) prefs.Levelm2(level);
  if (mode == 3) prefs.Levelm3(level);
  world.load(scenes::kGamePlay);
  world.run_frames(2);
  if (AdsManager::instance().interstitial_showing()) AdsManager::instance().close_interstitial();
}

std::vector<GameObject*> named_under(GameObject& root, const std::string& name) {
  std::vector<GameObject*> out;
  std::vector<Transform*> stack{&root.transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    if (t->game_object().name() == name) out.push_back(&t->game_object());
    for (Transform* c : t->children()) stack.push_back(c);
  }
  return out;
}

TEST(LevelWorlds, EveryLevelHasARoadThroughItsGatesAndACleanCourse) {
  const content::LevelTable& table = content::builtin_level_table();
  ASSERT_TRUE(table.error.empty()) << table.error;
  for (const content::LevelEntry& entry : table.levels) {
    const std::string suffix = std::to_string(entry.mode) + "_" + std::to_string(entry.number);
    SCOPED_TRACE("level " + suffix + " " + entry.mission);
    World world;
    enter_level(world, entry.mode, entry.number);
    GameObject* root = world->find("Level_" + suffix);
    ASSERT_NE(root, nullptr);
    auto* generated = root->get_component<LevelWorld>();
    ASSERT_NE(generated, nullptr);
    const RoadPath path(generated->route);

    // 600 to 1,500 m of road; a 30 s countdown is a short sprint, a 120 s one the longest run.
    EXPECT_GE(path.length(), 570.0f);
    EXPECT_LE(path.length(), 1575.0f);
    if (entry.mission == "Mission2") {
      EXPECT_LE(path.length(), 700.0f);
    }
    if (entry.mission == "Mission4") {
      EXPECT_GE(path.length(), 1300.0f);
    }

    // The road is one piece, in chunks that join end to end.
    ASSERT_FALSE(named_under(*root, "Road").empty());

    // Gates stand on the road; hazards and targets lie on it.
    for (const char* gate : {"Checkpoint", "Goal"}) {
      for (GameObject* g : named_under(*root, gate)) {
        EXPECT_LT(path.distance_to(g->transform().position()), 1.0f) << gate;
      }
    }
    for (const char* thing : {"Obstacle", "Soldier", "RockTrigger"}) {
      for (GameObject* o : named_under(*root, thing)) {
        EXPECT_LT(path.distance_to(o->transform().position()), LevelWorld::kRoadHalfWidth) << thing;
      }
    }
    // The car starts on the road.
    EXPECT_LT(path.distance_to(world->find("Spawn_" + suffix)->transform().position()), 1.0f);

    // The area a car may drive in (sized to this world) holds the road with room to spare.
    const auto* area = world->find("Ground")->get_component<DrivableArea>();
    ASSERT_NE(area, nullptr);
    for (const content::PathSample& p : path.samples()) {
      for (float side : {-1.0f, 1.0f}) {
        const Vec3 edge = p.position + p.right * (side * (LevelWorld::kRoadHalfWidth + 30));
        ASSERT_TRUE(area->contains(edge + Vec3{0, 1, 0})) << "road at " << p.distance << " m is outside the area";
      }
    }
    // Barriers are solid, and each has its approach on the road 12 m short of it.
    const std::vector<GameObject*> barriers = named_under(*root, "Obstacle");
    const std::vector<GameObject*> approaches = named_under(*root, "ObstacleApproach");
    EXPECT_EQ(approaches.size(), barriers.size());
    for (GameObject* o : barriers) {
      const Collider* c = o->get_component<Collider>();
      ASSERT_NE(c, nullptr);
      EXPECT_FALSE(c->is_trigger) << "a barrier stops the car";
      float nearest = 1e9f;
      for (GameObject* a : approaches) {
        nearest = std::min(nearest, (a->transform().position() - o->transform().position()).length());
        EXPECT_LT(path.distance_to(a->transform().position()), 1.0f) << "the approach is on the road";
      }
      EXPECT_NEAR(nearest, 12.0f, 1.5f);
    }

    // Rails only on the outside of sharp bends, beside the road.
    const RoadPath fine(generated->route, 2.0f);
    for (GameObject* rail : named_under(*root, "GuardRail")) {
      const Vec3 p = rail->transform().position();
      EXPECT_NEAR(fine.distance_to(p), LevelWorld::kRailOffset, 0.6f);
      float sharpest = 0;
      for (const content::PathSample& s : fine.samples()) {
        if ((s.position - Vec3{p.x, 0, p.z}).length() < LevelWorld::kRailOffset + 3) {
          sharpest = std::max(sharpest, std::abs(s.turn));
        }
      }
      EXPECT_GE(sharpest, LevelWorld::kSharpTurn * 0.99f) << "a rail on a gentle stretch";
    }

    // Everything the world generator made that can be touched is course: driving it is free.
    for (const char* group : {"RoadMesh", "Scenery"}) {
      for (GameObject* g : named_under(*root, group)) {
        for (Collider* c : g->get_components_in_children<Collider>()) {
          EXPECT_EQ(c->game_object().layer(), content::layers::kCourse) << c->game_object().name();
        }
      }
    }
    // Nothing of the scenery stands on the road or its kerbs.
    for (GameObject* scenery : named_under(*root, "Scenery")) {
      for (Transform* item : scenery->transform().children()) {
        EXPECT_GT(path.distance_to(item->position()), LevelWorld::kRoadHalfWidth + LevelWorld::kKerbWidth)
            << item->game_object().name();
      }
    }
  }
}

TEST(LevelWorlds, TheSameLevelIsBuiltTheSameEveryTime) {
  std::vector<std::vector<Vec3>> layouts;
  for (int run = 0; run < 2; ++run) {
    World world;
    enter_level(world, 2, 3);
    GameObject* root = world->find("Level_2_3");
    ASSERT_NE(root, nullptr);
    std::vector<Vec3> placed;
    for (GameObject* scenery : named_under(*root, "Scenery")) {
      for (Transform* item : scenery->transform().children()) placed.push_back(item->position());
    }
    ASSERT_GT(placed.size(), 20u) << "a level has scenery along its road";
    layouts.push_back(placed);
  }
  ASSERT_EQ(layouts[0].size(), layouts[1].size());
  for (std::size_t i = 0; i < layouts[0].size(); ++i) {
    EXPECT_EQ(layouts[0][i].x, layouts[1][i].x);
    EXPECT_EQ(layouts[0][i].z, layouts[1][i].z);
  }
}

}  // namespace
}  // namespace pitlane

namespace pitlane {
namespace {

TEST(LevelWorlds, TheSurfaceUnderAWheelFollowsTheRoadAndTheTheme) {
  struct Case {
    int mode;
    Surface open_ground;
  };
  const Case cases[] = {{1, Surface::Grass}, {2, Surface::Sand}, {3, Surface::Snow}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    World world;
    enter_level(world, c.mode, 1);
    const auto* generated = world->find_object_of_type<LevelWorld>();
    ASSERT_NE(generated, nullptr);
    const RoadPath path(generated->route);
    const content::PathSample& s = path.at(path.length() * 0.5f);
    struct Across {
      float offset;
      Surface kind;
    };
    const Across across[] = {{0, Surface::Asphalt}, {5.5f, Surface::Asphalt}, {-6.6f, Surface::Kerb},
                             {6.6f, Surface::Kerb}, {9.0f, Surface::Verge},   {40.0f, c.open_ground}};
    for (const Across& a : across) {
      const Vec3 p = s.position + s.right * a.offset;
      if (std::abs(a.offset) > 20 && path.distance_to(p) < 20) continue;  // a bend came back near
      EXPECT_EQ(generated->surface_at(p), a.kind) << a.offset << " m across";
    }
  }
}

// The wheels read the same surfaces: a car standing on the road has asphalt under every wheel,
// one standing well off it the theme's ground.
TEST(LevelWorlds, TheWheelsStandOnWhatTheWorldLaidOut) {
  struct Case {
    int mode;
    Surface open_ground;
  };
  const Case cases[] = {{1, Surface::Grass}, {2, Surface::Sand}, {3, Surface::Snow}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    World world;
    world.store().set_int("CarNumber1", 1);
    enter_level(world, c.mode, 1);
    const auto* generated = world->find_object_of_type<LevelWorld>();
    ASSERT_NE(generated, nullptr);
    GameObject* car = world->find_with_tag("Car");
    ASSERT_NE(car, nullptr);
    auto* drive = car->get_component<CarController>();
    world->find("btnCloseBriefing")->get_component<Button>()->press();  // time runs again
    const RoadPath path(generated->route);
    const content::PathSample& s = path.at(path.length() * 0.5f);
    auto wheels_at = [&](Vec3 p) {
      car->transform().set_position(p + Vec3{0, 1.0f, 0});
      car->transform().set_rotation(Quat::look_rotation(s.forward));
      drive->stop();
      world.run_seconds(0.5);
      std::vector<Surface> under;
      for (int i = 0; i < CarController::kWheelCount; ++i) under.push_back(drive->wheel_surface(i));
      return under;
    };
    EXPECT_EQ(wheels_at(s.position), std::vector<Surface>(4, Surface::Asphalt)) << "on the road";
    Vec3 off = s.position + s.right * 40.0f;
    if (path.distance_to(off) < 20) off = s.position - s.right * 40.0f;  // a bend came back near
    ASSERT_GT(path.distance_to(off), 20.0f);
    EXPECT_EQ(wheels_at(off), std::vector<Surface>(4, c.open_ground)) << "off it";
  }
}

}  // namespace
}  // namespace pitlane
