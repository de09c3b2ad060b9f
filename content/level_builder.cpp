#include "content/level_builder.h"

#include <cmath>
#include <string>

#include "content/art.h"
#include "content/countdown_chime.h"
#include "content/layers.h"
#include "content/mission_trigger.h"
#include "content/sounds.h"
#include "content/world_kit.h"
#include "gameplay/ambient/arrow1.h"
#include "gameplay/endlevel.h"
#include "gameplay/mission_ai.h"
#include "gameplay/newcheckpoint.h"
#include "gameplay/rockfall.h"
#include "gameplay/tutorial.h"
#include "menus/bindings.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/light.h"
#include "platform/ui/button.h"

namespace pitlane::content {

namespace {

constexpr float kRoadWidth = 12.0f;
constexpr Color kCheckpointColor{0.1f, 0.8f, 0.95f, 1};
constexpr Color kGoalColor{1, 1, 1, 1};

Vec3 ground(GroundPoint p, float y = 0) { return {p.x, y, p.z}; }

Mission mission_of(const std::string& name) {
  return static_cast<Mission>(name[7] - '1');  // "Mission1".."Mission6", checked by the table
}

// A gate over the road: a trigger volume across it, two posts and a bar.
GameObject& gate(Transform& level, const char* name, Vec3 at, float heading, Color color) {
  GameObject& g = make_shape(&level, name, at + Vec3{0, 2, 0}, {kRoadWidth, 4, 2}, plain(MeshKind::Box, Color::clear()),
                             Body::Trigger);
  g.get_component<Renderer>()->set_enabled(false);  // the volume itself is invisible
  g.set_layer(layers::kCourse);
  g.transform().set_rotation(Quat::euler(0, heading, 0));
  const float half = kRoadWidth * 0.5f + 0.4f;
  make_shape(&g.transform(), "PostLeft", {-half, 0.5f, 0}, {0.5f, 5, 0.5f}, plain(MeshKind::Box, color));
  make_shape(&g.transform(), "PostRight", {half, 0.5f, 0}, {0.5f, 5, 0.5f}, plain(MeshKind::Box, color));
  make_shape(&g.transform(), "Bar", {0, 3.0f, 0}, {2 * half + 0.5f, 0.6f, 0.6f}, plain(MeshKind::Box, color));
  auto& marker = g.add_component<MinimapMarker>();
  marker.icon = art::star();
  marker.color = color;
  return g;
}

void road(Transform& level, const std::vector<Vec3>& path) {
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Vec3 a = path[i];
    const Vec3 b = path[i + 1];
    const float length = std::hypot(b.x - a.x, b.z - a.z) + kRoadWidth;
    GameObject& seg = make_shape(&level, "Road", (a + b) * 0.5f + Vec3{0, 0.02f, 0}, {kRoadWidth, 0.04f, length},
                                 textured(MeshKind::Box, art::road(), {1, length / 12.0f}));
    seg.transform().set_rotation(Quat::euler(0, heading_between(a, b), 0));
    // Trees along both sides, every 25 metres.
    const int trees = static_cast<int>(length / 25.0f);
    for (int t = 0; t < trees; ++t) {
      const float f = (static_cast<float>(t) + 0.5f) / static_cast<float>(std::max(trees, 1));
      const Vec3 on = a + (b - a) * f;
      const float side = (t % 2 == 0) ? 1.0f : -1.0f;
      const Vec3 right = Quat::euler(0, heading_between(a, b), 0) * Vec3::right();
      const Vec3 at = on + right * (side * (kRoadWidth * 0.5f + 6.0f));
      GameObject& tree = make_point(&level, "Tree", at);
      make_shape(&tree.transform(), "Trunk", {0, 1.5f, 0}, {0.6f, 3, 0.6f},
                 plain(MeshKind::Cylinder, {0.4f, 0.25f, 0.1f, 1}));
      make_shape(&tree.transform(), "Crown", {0, 4.0f, 0}, {3.5f, 3.5f, 3.5f},
                 plain(MeshKind::Sphere, {0.15f, 0.5f, 0.15f, 1}));
    }
  }
}

void bomb_setup(Transform& level, GroundPoint at, MissionAI& mission) {
  const Vec3 p = ground(at);
  make_point(&level, "_bombPlacingPosition", p);
  // Where the bomb goes: a marker on the road, replaced by the live bomb once planted.
  make_shape(&level, "_Time_Bomb", p + Vec3{0, 0.6f, 0}, {1.2f, 1.2f, 1.2f},
             plain(MeshKind::Sphere, {0.6f, 0.1f, 0.1f, 1}));
  GameObject& site =
      make_shape(&level, "BombSite", p + Vec3{0, 2, 0}, {8, 4, 8}, plain(MeshKind::Box, Color::clear()), Body::Trigger);
  site.get_component<Renderer>()->set_enabled(false);
  site.set_layer(layers::kCourse);
  site.add_component<MissionTrigger>().mission = mission;

  GameObject& debris = make_point(&level, "ExplosionObjects", p);
  for (int i = 0; i < 5; ++i) {
    const float a = static_cast<float>(i) * 1.2566f;
    make_shape(&debris.transform(), "Barrel", {std::cos(a) * 4.0f, 0.6f, std::sin(a) * 4.0f}, {0.9f, 1.2f, 0.9f},
               plain(MeshKind::Cylinder, {0.7f, 0.3f, 0.05f, 1}), Body::Solid);
  }
  mission.explosionObjects = debris;

  mission.timeBomb.name = "TimeBomb";
  mission.timeBomb.build = [](Runtime&, GameObject& root) {
    make_shape(&root.transform(), "Bomb", {0, 0.6f, 0}, {1.2f, 1.2f, 1.2f},
               plain(MeshKind::Sphere, {0.1f, 0.1f, 0.1f, 1}));
    GameObject& lamp = make_shape(&root.transform(), "Fuse", {0, 1.4f, 0}, {0.3f, 0.3f, 0.3f},
                                  plain(MeshKind::Sphere, {1, 0.2f, 0.1f, 1}));
    auto& light = lamp.add_component<Light>();
    light.color = {1, 0.2f, 0.1f, 1};
    light.range = 6;
  };
  mission.explosion.name = "Explosion";
  mission.explosion.build = [](Runtime&, GameObject& root) {
    make_shape(&root.transform(), "Fireball", {0, 2, 0}, {9, 9, 9}, plain(MeshKind::Sphere, {1, 0.55f, 0.1f, 0.8f}));
    auto& light = root.add_component<Light>();
    light.color = {1, 0.6f, 0.2f, 1};
    light.intensity = 4;
    light.range = 30;
    sounds::add_explosion(root);
  };
}

}  // namespace

BuiltLevel build_level(Runtime& rt, const LevelEntry& entry, const LevelWiring& wiring) {
  const std::string suffix = std::to_string(entry.mode) + "_" + std::to_string(entry.number);
  BuiltLevel built;
  GameObject& root = rt.create_object("Level_" + suffix);
  built.root = &root;
  Transform& level = root.transform();

  GameObject& spawn = rt.create_object("Spawn_" + suffix);
  spawn.transform().set_position(ground(entry.spawn, 1.2f));
  spawn.transform().set_rotation(Quat::euler(0, entry.spawn_heading, 0));
  built.spawn = &spawn;

  std::vector<Vec3> path{ground(entry.spawn)};
  for (GroundPoint p : entry.checkpoints) path.push_back(ground(p));
  path.push_back(ground(entry.goal));
  road(level, path);

  // The chain: only the first checkpoint is active; each reveals the next, the last the goal.
  const float goal_heading = heading_between(path[path.size() - 2], path.back());
  GameObject& goal = gate(level, "Goal", path.back(), goal_heading, kGoalColor);
  goal.add_component<endlevel>();
  make_shape(&goal.transform(), "Flag", {0, 4.0f, 0}, {kRoadWidth, 1.2f, 0.2f},
             textured(MeshKind::Box, art::stripes()));
  GameObject* next = &goal;
  for (std::size_t i = entry.checkpoints.size(); i-- > 0;) {
    GameObject& cp = gate(level, "Checkpoint", path[i + 1], heading_between(path[i], path[i + 1]), kCheckpointColor);
    cp.add_component<NEWCHECKPOINT>().newcheckpoint = *next;
    // A guide arrow over the gate points on to what comes after it.
    GameObject& arrow = make_shape(&cp.transform(), "GuideArrow", {0, 5.5f, 0}, {0.6f, 0.6f, 2.5f},
                                   plain(MeshKind::Box, {1, 0.85f, 0.1f, 1}));
    arrow.add_component<arrow1>().target = *next;
    next->set_active(false);
    next = &cp;
  }

  for (GroundPoint p : entry.obstacles) {
    GameObject& o = make_shape(&level, "Obstacle", ground(p, 0.6f), {3, 1.2f, 1},
                               textured(MeshKind::Box, art::stripes()), Body::Trigger);
    o.set_tag("Obstacle");
  }
  for (GroundPoint p : entry.rocks) {
    GameObject& trigger = make_shape(&level, "RockTrigger", ground(p, 2.5f), {kRoadWidth, 5, 4},
                                     plain(MeshKind::Box, Color::clear()), Body::Trigger);
    trigger.get_component<Renderer>()->set_enabled(false);
    trigger.set_layer(layers::kCourse);
    // The rock sits on the edge of a crag beside the road, overhanging it: held (kinematic)
    // until the car passes the trigger, then it tips off the edge onto the road ahead.
    const Vec3 crag_at = ground(p) + Vec3{kRoadWidth * 0.5f + 2.0f, 6, 12};
    make_shape(&level, "Crag", crag_at, {4, 12, 5}, plain(MeshKind::Box, {0.42f, 0.36f, 0.3f, 1}), Body::Solid);
    GameObject& rock = make_shape(&level, "Rock", crag_at + Vec3{-2.8f, 7.6f, 0}, {3, 3, 3},
                                  plain(MeshKind::Sphere, {0.45f, 0.42f, 0.4f, 1}), Body::Solid);
    auto& body = rock.add_component<Rigidbody>();
    body.is_kinematic = true;  // held up there until the car drives into its trigger
    body.mass = 300;
    trigger.add_component<rockfall>().rock = rock;
  }

  GameObject& mission_object = make_point(&level, "MissionAI", {0, 0, 0});
  auto& mission = mission_object.add_component<MissionAI>();
  mission.mission = mission_of(entry.mission);
  mission.btnWeapon = wiring.btnWeapon;
  mission.moveJoystick = wiring.moveJoystick;
  mission.txtTimer = wiring.txtTimer;
  mission.carSpecialCollider = wiring.carSpecialCollider;
  mission.pnBlood = wiring.pnBlood;
  built.mission = &mission;
  mission_object.add_component<CountdownChime>();

  for (GroundPoint p : entry.soldiers) {
    GameObject& s = make_shape(&level, "Soldier", ground(p, 0.9f), {0.8f, 1.8f, 0.8f},
                               plain(MeshKind::Capsule, {0.2f, 0.35f, 0.15f, 1}), Body::Trigger);
    s.set_tag("Soldier");
    s.set_layer(layers::kCourse);
    s.add_component<MissionTrigger>().mission = mission;
  }
  if (entry.bomb) bomb_setup(level, *entry.bomb, mission);

  if (entry.mode == 1 && entry.number == 1 && wiring.tutorial_prompts.size() == 9) {
    auto& tutorial = make_point(&level, "Tutorial", {0, 0, 0}).add_component<Tutorial>();
    tutorial.tutorials = wiring.tutorial_prompts;
    using Step = void (Tutorial::*)();
    struct Named {
      const char* name;
      Step op;
    };
    const Named steps[] = {
        {"CharacterMove", &Tutorial::CharacterMove},
        {"CharacterRotate", &Tutorial::CharacterRotate},
        {"PickUpCar", &Tutorial::PickUpCar},
        {"GunAimSet", &Tutorial::GunAimSet},
        {"ShootFire", &Tutorial::ShootFire},
        {"PlayerHealth", &Tutorial::PlayerHealth},
        {"MissionHelp", &Tutorial::MissionHelp},
        {"MissionKey", &Tutorial::MissionKey},
        {"Radar", &Tutorial::Radar},
    };
    for (std::size_t k = 0; k < 9; ++k) {
      if (Button* b = wiring.tutorial_buttons[k].get()) bind(*b, tutorial, steps[k].name, steps[k].op);
    }
  }

  root.set_active(false);  // the level loader activates the chosen level
  return built;
}

}  // namespace pitlane::content
