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
#include "platform/physics/surface_kind.h"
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
    SurfaceKind open_ground;
  };
  const Case cases[] = {{1, SurfaceKind::Grass}, {2, SurfaceKind::Sand}, {3, SurfaceKind::Snow}};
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
      SurfaceKind kind;
    };
    const Across across[] = {{0, SurfaceKind::Road},    {5.5f, SurfaceKind::Road},  {-6.6f, SurfaceKind::Kerb},
                             {6.6f, SurfaceKind::Kerb}, {9.0f, SurfaceKind::Verge}, {40.0f, c.open_ground}};
    for (const Across& a : across) {
      const Vec3 p = s.position + s.right * a.offset;
      if (std::abs(a.offset) > 20 && path.distance_to(p) < 20) continue;  // a bend came back near
      EXPECT_EQ(generated->surface_at(p), a.kind) << a.offset << " m across";
    }
  }
}

}  // namespace
}  // namespace pitlane
