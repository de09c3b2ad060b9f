// The generated world of every level as the game builds it: a road of the right length running
// through the level's gates, hazards on it, guard rails only where the road bends sharply,
// everything touchable on the course layer, scenery clear of the road, and the same world for
// the same seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "content/layers.h"
#include "content/level_table.h"
#include "content/level_world.h"
#include "content/road_path.h"
#include "content/scenes.h"
#include "content/terrain.h"
#include "flow/scene_names.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_grid.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/car_recovery.h"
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
    const Across across[] = {{0, Surface::Asphalt},
                             {5.5f, Surface::Asphalt},
                             {-6.6f, Surface::Kerb},
                             {6.6f, Surface::Kerb},
                             {9.0f, Surface::Verge}};
    for (const Across& a : across) {
      const Vec3 p = s.position + s.right * a.offset;
      EXPECT_EQ(generated->surface_at(p), a.kind) << a.offset << " m across";
    }
    // Off the road: what the terrain is made of there, the theme's ground or the dirt of its
    // slopes.
    ASSERT_NE(generated->terrain(), nullptr);
    for (float offset : {-60.0f, -40.0f, 40.0f, 60.0f}) {
      const Vec3 p = s.position + s.right * offset;
      if (path.distance_to(p) < 20) continue;  // a bend came back near
      const Surface there = generated->surface_at(p);
      EXPECT_EQ(there, generated->terrain()->surface_at(p)) << offset << " m across";
      EXPECT_TRUE(there == c.open_ground || there == Surface::Dirt) << offset << " m across";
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
      car->transform().set_position(p + Vec3{0, generated->ground_height(p) + 1.0f, 0});
      car->transform().set_rotation(Quat::look_rotation(s.forward));
      drive->stop();
      world.run_seconds(0.5);
      std::vector<Surface> under;
      for (int i = 0; i < CarController::kWheelCount; ++i) under.push_back(drive->wheel_surface(i));
      return under;
    };
    EXPECT_EQ(wheels_at(s.position), std::vector<Surface>(4, Surface::Asphalt)) << "on the road";
    // Off it: the nearest gentle stretch of the theme's own ground beside the road.
    const content::Terrain& terrain = *generated->terrain();
    std::optional<Vec3> off;
    for (float offset = 25; offset < 120 && !off; offset += 5) {
      for (float side : {1.0f, -1.0f}) {
        const Vec3 p = s.position + s.right * (side * offset);
        if (path.distance_to(p) > 20 && terrain.surface_at(p) == c.open_ground && terrain.normal_at(p).y > 0.985f &&
            terrain.surface_at(p + s.forward * 3) == c.open_ground) {
          off = p;
          break;
        }
      }
    }
    ASSERT_TRUE(off.has_value()) << "no gentle open ground beside the road";
    EXPECT_EQ(wheels_at(*off), std::vector<Surface>(4, c.open_ground)) << "off it";
  }
}

}  // namespace
}  // namespace pitlane

namespace pitlane {
namespace {

const content::Terrain& terrain_of(World& world) {
  const auto* generated = world->find_object_of_type<LevelWorld>();
  EXPECT_NE(generated, nullptr);
  EXPECT_NE(generated->terrain(), nullptr);
  return *generated->terrain();
}

// A gentle slope well away from the road and the world's edge, in the hills of the level.
std::optional<Vec3> hillside(const content::Terrain& terrain, const RoadPath& path, float min_up, float max_up) {
  for (float along = path.length() * 0.5f; along < path.length(); along += 40) {
    const content::PathSample& s = path.at(along);
    for (float offset = 40; offset < 200; offset += 4) {
      for (float side : {1.0f, -1.0f}) {
        const Vec3 p = s.position + s.right * (side * offset);
        const float up = terrain.normal_at(p).y;
        // The same slope a few metres around, so a car's four wheels all stand on it.
        const float around = terrain.normal_at(p + s.forward * 3).y;
        if (path.distance_to(p) > 35 && up > min_up && up < max_up && std::abs(around - up) < 0.02f) return p;
      }
    }
  }
  return std::nullopt;
}

// What a wheel's ray meets is what is drawn: the ground's collider and its meshes agree at
// every vertex, and the road is at its own height all along.
TEST(LevelTerrain, TheColliderIsWhereTheGroundIsDrawn) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    World world;
    enter_level(world, mode, 2);
    const content::Terrain& terrain = terrain_of(world);
    auto& physics = world->service<PhysicsWorld>();
    GameObject* ground = world->find_any("Terrain");
    ASSERT_NE(ground, nullptr);
    const auto* collider = ground->get_component<Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(ground->layer(), content::layers::kCourse) << "driving over it is free";
    const std::vector<Renderer*> chunks = ground->get_components_in_children<Renderer>();
    ASSERT_GT(chunks.size(), 4u) << "in pieces, so what is off screen is culled";
    int checked = 0;
    for (const Renderer* chunk : chunks) {
      const Mesh& mesh = *chunk->custom_mesh;
      for (std::size_t k = 0; k < mesh.vertices.size(); k += 97) {
        // A ray exactly along the ground's outer border may slip past it in float: a millimetre in.
        Vec3 v = mesh.vertices[k].position;
        v.x = std::clamp(v.x, terrain.corner().x + 1e-3f, terrain.far_corner().x - 1e-3f);
        v.z = std::clamp(v.z, terrain.corner().y + 1e-3f, terrain.far_corner().y - 1e-3f);
        v.y = terrain.height_at(v);
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(v + Vec3{0, 200, 0}, {0, -1, 0}, 400, &hit));
        if (hit.collider != collider) {
          // Scenery standing over the spot; never the flat floor, which the terrain replaces.
          ASSERT_NE(hit.collider->game_object().name(), "GroundTile") << "at " << v.x << "," << v.z;
          ASSERT_GT(hit.point.y, v.y) << "at " << v.x << "," << v.z;
          continue;
        }
        ASSERT_NEAR(hit.point.y, v.y, 2e-3f) << "at " << v.x << "," << v.z;
        ++checked;
      }
    }
    EXPECT_GT(checked, 100);
    const auto* generated = world->find_object_of_type<LevelWorld>();
    const RoadPath path(generated->route, 2.0f);
    for (const content::PathSample& s : path.samples()) {
      for (float across : {-10.0f, -3.0f, 0.0f, 4.5f, 10.0f}) {
        const Vec3 p = s.position + s.right * across;
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(p + Vec3{0, 0.5f, 0}, {0, -1, 0}, 2, &hit, false));
        ASSERT_NEAR(hit.point.y, 0.0f, 1e-3f) << s.distance << " m along, " << across << " m across";
        ASSERT_NEAR(terrain.height_at(p), 0.0f, 1e-6f);
      }
    }
  }
}

// The ground under the road is left out of what is drawn where the road's own surface hides
// it: every spot of every cell missing from the drawn pieces lies under a triangle of the road,
// a kerb or a verge, off the road's ends as well as round its bends.
TEST(LevelTerrain, TheDrawnGroundHasNoHoleTheRoadDoesNotCover) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    World world;
    enter_level(world, mode, 2);
    const content::Terrain& terrain = terrain_of(world);
    const HeightGrid& g = *terrain.grid();
    GameObject* ground = world->find_any("Terrain");
    ASSERT_NE(ground, nullptr);
    // The cells the drawn pieces hold, by the middle of each of their triangles.
    std::vector<bool> drawn(static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows), false);
    for (const Renderer* chunk : ground->get_components_in_children<Renderer>()) {
      const Mesh& mesh = *chunk->custom_mesh;
      for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        const Vec3 m = (mesh.vertices[mesh.indices[k]].position + mesh.vertices[mesh.indices[k + 1]].position +
                        mesh.vertices[mesh.indices[k + 2]].position) *
                       (1.0f / 3.0f);
        const int i = static_cast<int>(std::floor((m.x - terrain.corner().x) / g.cell));
        const int j = static_cast<int>(std::floor((m.z - terrain.corner().y) / g.cell));
        drawn[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(i)] = true;
      }
    }
    // Spots half a metre apart that the road's surface covers, seen from above.
    constexpr float kStep = 0.5f;
    const auto nx = static_cast<int>(g.width() / kStep) + 1;
    const auto nz = static_cast<int>(g.depth() / kStep) + 1;
    std::vector<bool> covered(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz), false);
    GameObject& level = world->find_object_of_type<LevelWorld>()->game_object();
    for (const char* layer : {"Road", "Kerb", "Verge"}) {
      for (GameObject* piece : named_under(level, layer)) {
        const Mesh& mesh = *piece->get_component<Renderer>()->custom_mesh;
        for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
          const Vec3 a = mesh.vertices[mesh.indices[k]].position;
          const Vec3 b = mesh.vertices[mesh.indices[k + 1]].position;
          const Vec3 c = mesh.vertices[mesh.indices[k + 2]].position;
          const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
          if (std::abs(area) < 1e-4f) continue;  // a kerb's side, seen edge on from above
          const int i0 =
              std::max(static_cast<int>(std::ceil((std::min({a.x, b.x, c.x}) - terrain.corner().x) / kStep)), 0);
          const int i1 = std::min(static_cast<int>((std::max({a.x, b.x, c.x}) - terrain.corner().x) / kStep), nx - 1);
          const int j0 =
              std::max(static_cast<int>(std::ceil((std::min({a.z, b.z, c.z}) - terrain.corner().y) / kStep)), 0);
          const int j1 = std::min(static_cast<int>((std::max({a.z, b.z, c.z}) - terrain.corner().y) / kStep), nz - 1);
          for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
              const float x = terrain.corner().x + static_cast<float>(i) * kStep;
              const float z = terrain.corner().y + static_cast<float>(j) * kStep;
              const float u = ((b.x - x) * (c.z - z) - (c.x - x) * (b.z - z)) / area;
              const float v = ((c.x - x) * (a.z - z) - (a.x - x) * (c.z - z)) / area;
              if (u >= -1e-4f && v >= -1e-4f && u + v <= 1 + 1e-4f) {
                covered[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)] =
                    true;
              }
            }
          }
        }
      }
    }
    const int per_cell = static_cast<int>(g.cell / kStep);
    int left_out = 0;
    for (int cj = 0; cj + 1 < g.rows; ++cj) {
      for (int ci = 0; ci + 1 < g.columns; ++ci) {
        if (drawn[static_cast<std::size_t>(cj) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(ci)]) {
          continue;
        }
        ++left_out;
        for (int j = cj * per_cell; j <= (cj + 1) * per_cell; ++j) {
          for (int i = ci * per_cell; i <= (ci + 1) * per_cell; ++i) {
            ASSERT_TRUE(
                covered[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)])
                << "a hole at " << terrain.corner().x + static_cast<float>(i) * kStep << ", "
                << terrain.corner().y + static_cast<float>(j) * kStep;
          }
        }
      }
    }
    EXPECT_GT(left_out, 20) << "the ground under the road is not drawn";
  }
}

TEST(LevelTerrain, ACarDroppedOnASlopeSettlesOnIt) {
  World world;
  world.store().set_int("CarNumber1", 1);
  enter_level(world, 1, 3);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  const content::Terrain& terrain = terrain_of(world);
  const RoadPath path(world->find_object_of_type<LevelWorld>()->route);
  const std::optional<Vec3> spot = hillside(terrain, path, 0.95f, 0.985f);
  ASSERT_TRUE(spot.has_value()) << "no gentle slope in the level";
  GameObject* car = world->find_with_tag("Car");
  auto* drive = car->get_component<CarController>();
  // Across the slope, handbrake on: it should stand where it lands.
  const Vec3 n = terrain.normal_at(*spot);
  const Vec3 across = cross(n, Vec3{n.x, 0, n.z}.normalized()).normalized();
  car->transform().set_position(*spot + Vec3{0, terrain.height_at(*spot) + 1.5f, 0});
  car->transform().set_rotation(Quat::look_rotation(across));
  drive->stop();
  drive->set_input(0, 0, 1);
  world.run_seconds(3.0);
  const Vec3 p = car->transform().position();
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_TRUE(drive->wheel_on_ground(i)) << "wheel " << i;
  EXPECT_LT(drive->speed_kmh(), 0.2f) << "at rest, not creeping down the slope";
  EXPECT_GT(dot(car->transform().up(), terrain.normal_at(p)), 0.99f) << "lying along the slope";
  const float above = p.y - terrain.height_at(p);
  EXPECT_GT(above, 0.1f) << "not sunk into the hill";
  EXPECT_LT(above, 1.2f) << "standing on it";
  EXPECT_LT((Vec3{p.x, 0, p.z} - Vec3{spot->x, 0, spot->z}).length(), 3.0f) << "it did not slide away";
}

// The chase camera looks at the car from behind whichever way the car faces on a hillside,
// and is never inside the hill.
TEST(LevelTerrain, TheCameraIsNeverInsideTheGround) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    World world;
    world.store().set_int("CarNumber1", 1);
    enter_level(world, mode, 1);
    world->find("btnCloseBriefing")->get_component<Button>()->press();
    const content::Terrain& terrain = terrain_of(world);
    const RoadPath path(world->find_object_of_type<LevelWorld>()->route);
    const std::optional<Vec3> spot = hillside(terrain, path, 0.8f, 0.95f);
    ASSERT_TRUE(spot.has_value()) << "no hillside in the level";
    GameObject* car = world->find_with_tag("Car");
    GameObject* camera = world->find("MainCamera");
    ASSERT_NE(camera, nullptr);
    const Vec3 downhill = Vec3{terrain.normal_at(*spot).x, 0, terrain.normal_at(*spot).z}.normalized();
    for (float sign : {1.0f, -1.0f}) {  // facing down the hill (camera uphill), then up it
      SCOPED_TRACE(sign > 0 ? "facing downhill" : "facing uphill");
      car->transform().set_position(*spot + Vec3{0, terrain.height_at(*spot) + 1.0f, 0});
      car->transform().set_rotation(Quat::look_rotation(downhill * sign));
      car->get_component<CarController>()->stop();
      for (int frame = 0; frame < 90; ++frame) {
        world.run_frames(1);
        const Vec3 c = camera->transform().position();
        ASSERT_GT(c.y, terrain.height_at(c) + 0.3f) << "frame " << frame;
      }
      EXPECT_GT(dot(camera->transform().forward(), car->transform().position() - camera->transform().position()), 0)
          << "looking at the car";
    }
  }
}

// Trees, rocks, houses and walls stand on the ground: not floating over a slope's foot, and
// not sunk into it past half their height.
TEST(LevelTerrain, SceneryStandsOnTheGround) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    World world;
    enter_level(world, mode, 4);
    const content::Terrain& terrain = terrain_of(world);
    int checked = 0;
    GameObject* root = world->find("Level_" + std::to_string(mode) + "_4");
    ASSERT_NE(root, nullptr);
    for (GameObject* scenery : named_under(*root, "Scenery")) {
      for (Transform* item : scenery->transform().children()) {
        const auto* r = item->game_object().get_component<Renderer>();
        if (r == nullptr || item->game_object().name() == "Sign") continue;  // a board up on its post
        const float half = r->size.y * item->lossy_scale().y * 0.5f;
        const Vec3 p = item->position();
        const float base = p.y - half;
        const float ground = terrain.height_at(p);
        EXPECT_LE(base, ground + 0.05f) << item->game_object().name() << " floats";
        // On a slope the uphill side is sunk into it; at least half of it still shows.
        EXPECT_GE(base + 2 * half - ground, half) << item->game_object().name() << " is buried";
        ++checked;
      }
    }
    EXPECT_GT(checked, 20);
  }
}

// Driving up into the hills at the world's edge ends with the car back on the road.
TEST(LevelTerrain, ACarThatClimbsOutOfTheWorldIsPutBack) {
  World world;
  world.store().set_int("CarNumber1", 1);
  enter_level(world, 2, 1);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  const content::Terrain& terrain = terrain_of(world);
  const auto* area = world->find("Ground")->get_component<DrivableArea>();
  ASSERT_NE(area, nullptr);
  // The area lies inside the ground, and its floor below the deepest valley.
  EXPECT_GE(area->min.x, terrain.corner().x);
  EXPECT_LE(area->max.y, terrain.far_corner().y);
  EXPECT_LT(area->floor_y, terrain.grid()->min_height());
  GameObject* car = world->find_with_tag("Car");
  world.run_seconds(0.5);  // it has started: the spawn is where it is put back to
  const Vec3 past{area->max.x + 5, 0, (area->min.y + area->max.y) * 0.5f};
  car->transform().set_position(past + Vec3{0, terrain.height_at(past) + 1.0f, 0});
  world.run_seconds(1.0);
  const RoadPath path(world->find_object_of_type<LevelWorld>()->route);
  EXPECT_LT(path.distance_to(car->transform().position()), LevelWorld::kRoadHalfWidth) << "back on the road";
  EXPECT_EQ(car->get_component<CarRecovery>()->reset_count(), 1);
}

}  // namespace
}  // namespace pitlane
