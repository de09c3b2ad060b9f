#include "content/level_builder.h"

#include <cmath>
#include <string>

#include "content/art.h"
#include "content/burst.h"
#include "content/chase_camera.h"
#include "content/countdown_chime.h"
#include "content/course_feedback.h"
#include "content/layers.h"
#include "content/level_world.h"
#include "content/mission_trigger.h"
#include "content/road_path.h"
#include "content/sounds.h"
#include "content/theme.h"
#include "content/world_kit.h"
#include "gameplay/ambient/arrow1.h"
#include "gameplay/endlevel.h"
#include "gameplay/mission_ai.h"
#include "gameplay/newcheckpoint.h"
#include "gameplay/rockfall.h"
#include "gameplay/tutorial.h"
#include "gameplay/tutorial_actions.h"
#include "menus/bindings.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/light.h"
#include "platform/ui/button.h"
#include "platform/vehicle/respawn_point.h"

namespace pitlane::content {

namespace {

constexpr float kRoadWidth = 12.0f;
constexpr float kLeadIn = 40.0f;  // metres of straight road ahead of the spawn
constexpr Color kCheckpointColor{0.1f, 0.8f, 0.95f, 1};
constexpr Color kGoalColor{1, 1, 1, 1};

Vec3 ground(GroundPoint p, float y = 0) { return {p.x, y, p.z}; }

float heading_of(Vec3 forward) { return std::atan2(forward.x, forward.z) * 180.0f / 3.14159265f; }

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
  // First, so it hears the car before the gate's own component hides the gate.
  g.add_component<GateCelebration>().color = color;
  auto& marker = g.add_component<MinimapMarker>();
  marker.icon = art::star();
  marker.color = color;
  return g;
}

// The table's points spread out from the spawn so the road from it to the goal is about `length` metres long
// (0: as they are), and a hazard's point moved onto the road's curve where it lay on the
// straight line between two points of the route.
struct Layout {
  float scale = 1;
  Vec3 origin;  // the spawn
  std::vector<Vec3> route;
  RoadPath path;

  explicit Layout(const LevelEntry& entry) : path({}) {
    std::vector<Vec3> points{ground(entry.spawn)};
    for (GroundPoint p : entry.checkpoints) points.push_back(ground(p));
    points.push_back(ground(entry.goal));
    if (entry.length > 0) {
      const float natural = RoadPath(points).length();
      if (natural > 1) scale = entry.length / natural;
    }
    // Spread from the spawn, which stays where the table puts it.
    origin = points.front();
    for (Vec3& p : points) p = origin + (p - origin) * scale;
    // The road leaves the spawn straight ahead of the car before it bends to the first
    // checkpoint, so a level starts on the road whatever the route's first leg does.
    const Vec3 ahead = Quat::euler(0, entry.spawn_heading, 0) * Vec3::forward();
    const float lead = std::min(kLeadIn, (points[1] - points[0]).length() * 0.4f);
    points.insert(points.begin() + 1, points[0] + ahead * lead);
    route = points;
    path = RoadPath(route);
  }

  // Route: spawn, lead-in, checkpoints..., goal.
  [[nodiscard]] Vec3 checkpoint(std::size_t i) const { return route[i + 2]; }
  // The sample of the road's middle line nearest `p` (y ignored).
  [[nodiscard]] const PathSample& nearest(Vec3 p) const {
    static const PathSample kNoRoad{};
    const PathSample* best = &kNoRoad;
    float best_d = 1e30f;
    for (const PathSample& s : path.samples()) {
      const float d = (s.position - Vec3{p.x, 0, p.z}).sqr_length();
      if (d < best_d) {
        best_d = d;
        best = &s;
      }
    }
    return *best;
  }
  // Heading of the road (degrees about up) at its point nearest `p`: gates stand across it.
  [[nodiscard]] float heading_at(Vec3 p) const { return heading_of(nearest(p).forward); }
  [[nodiscard]] Vec3 at(GroundPoint p, float y = 0) const {
    return {origin.x + (p.x - origin.x) * scale, y, origin.z + (p.z - origin.z) * scale};
  }
  // The nearest point of the road's middle line.
  [[nodiscard]] Vec3 on_road(GroundPoint p, float y = 0) const {
    const Vec3 best = nearest(at(p)).position;
    return {best.x, y, best.z};
  }
  // The middle line `metres` back along the road from its point nearest `p`.
  [[nodiscard]] const PathSample& short_of(GroundPoint p, float metres) const {
    const PathSample& near = nearest(at(p));
    return path.samples().empty() ? near : path.at(near.distance - metres);
  }
};

void bomb_setup(Transform& level, Vec3 p, MissionAI& mission) {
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
  mission.explosion.build = [](Runtime& rt, GameObject& root) {
    // A fireball and a flash of light at once, then debris flung out, a hot core and smoke
    // rising and swelling after it; the boom with them.
    const Vec3 at = root.transform().position();
    auto& light = root.add_component<Light>();
    light.color = {1, 0.6f, 0.2f, 1};
    light.intensity = 6;
    light.range = 40;
    BurstLook fire;
    fire.pieces = 26;
    fire.speed = 6;
    fire.up = 6;
    fire.gravity = 2;
    fire.size = 2.2f;
    fire.grow = 1.5f;
    fire.lifetime = 0.9f;
    fire.color = {1, 0.85f, 0.3f, 1};
    fire.color_end = {0.8f, 0.15f, 0.02f, 1};
    Burst::spawn(rt, "Fireball", at + Vec3{0, 1.5f, 0}, fire, 31);
    BurstLook chunks;
    chunks.pieces = 20;
    chunks.speed = 16;
    chunks.up = 10;
    chunks.gravity = -18;
    chunks.size = 0.5f;
    chunks.lifetime = 2.0f;
    chunks.color = {0.25f, 0.22f, 0.2f, 1};
    chunks.color_end = {0.1f, 0.1f, 0.1f, 1};
    Burst::spawn(rt, "Debris", at + Vec3{0, 1, 0}, chunks, 37);
    BurstLook smoke;
    smoke.pieces = 16;
    smoke.speed = 3;
    smoke.up = 3;
    smoke.gravity = 1.5f;
    smoke.size = 2.5f;
    smoke.grow = 2.5f;
    smoke.lifetime = 2.6f;
    smoke.color = {0.35f, 0.33f, 0.32f, 1};
    smoke.color_end = {0.6f, 0.6f, 0.62f, 1};
    Burst::spawn(rt, "Smoke", at + Vec3{0, 3, 0}, smoke, 41);
    sounds::add_explosion(root);
    if (auto* camera = rt.find_object_of_type<ChaseCamera>()) camera->shake(1.2f);
  };
}

}  // namespace

BuiltLevel build_level(Runtime& rt, const LevelEntry& entry, const LevelWiring& wiring) {
  const std::string suffix = std::to_string(entry.mode) + "_" + std::to_string(entry.number);
  BuiltLevel built;
  GameObject& root = rt.create_object("Level_" + suffix);
  built.root = &root;
  Transform& level = root.transform();

  const Layout layout(entry);
  GameObject& spawn = rt.create_object("Spawn_" + suffix);
  spawn.transform().set_position(layout.at(entry.spawn, 1.2f));
  spawn.transform().set_rotation(Quat::euler(0, entry.spawn_heading, 0));
  built.spawn = &spawn;

  const std::vector<Vec3>& path = layout.route;
  auto& world = root.add_component<LevelWorld>();
  world.route = path;
  world.theme = &theme_for(entry.theme, entry.mode);
  world.seed = entry.seed != 0 ? entry.seed : static_cast<unsigned>(entry.mode * 100 + entry.number);

  // The chain: only the first checkpoint is active; each reveals the next, the last the goal.
  const float goal_heading = layout.heading_at(path.back());
  GameObject& goal = gate(level, "Goal", path.back(), goal_heading, kGoalColor);
  goal.add_component<endlevel>();
  make_shape(&goal.transform(), "Flag", {0, 4.0f, 0}, {kRoadWidth, 1.2f, 0.2f},
             textured(MeshKind::Box, art::stripes()));
  GameObject* next = &goal;
  for (std::size_t i = entry.checkpoints.size(); i-- > 0;) {
    const Vec3 at = layout.checkpoint(i);
    GameObject& cp = gate(level, "Checkpoint", at, layout.heading_at(at), kCheckpointColor);
    // A car that goes off the road after this gate comes back to it.
    cp.add_component<RespawnPoint>();
    cp.add_component<NEWCHECKPOINT>().newcheckpoint = *next;
    // A guide arrow over the gate points on to what comes after it.
    GameObject& arrow = make_shape(&cp.transform(), "GuideArrow", {0, 5.5f, 0}, {0.6f, 0.6f, 2.5f},
                                   plain(MeshKind::Box, {1, 0.85f, 0.1f, 1}));
    arrow.add_component<arrow1>().target = *next;
    next->set_active(false);
    next = &cp;
  }

  for (GroundPoint p : entry.obstacles) {
    GameObject& o = make_shape(&level, "Obstacle", layout.on_road(p, 0.6f), {3, 1.2f, 1},
                               textured(MeshKind::Box, art::stripes()), Body::Solid);
    o.transform().set_rotation(Quat::euler(0, layout.heading_at(o.transform().position()), 0));
    // Solid: the car stops against it or glances off, and its damage sensor counts the hit.
    o.set_tag("Obstacle");
    // A point on the road 12 m short of it, for scripts that drive into it.
    const PathSample& approach = layout.short_of(p, 12);
    GameObject& a = make_point(&level, "ObstacleApproach", approach.position + Vec3{0, 1.2f, 0});
    a.transform().set_rotation(Quat::euler(0, heading_of(approach.forward), 0));
  }
  for (GroundPoint p : entry.rocks) {
    const Vec3 on_road = layout.on_road(p);
    GameObject& trigger = make_shape(&level, "RockTrigger", on_road + Vec3{0, 2.5f, 0}, {kRoadWidth, 5, 4},
                                     plain(MeshKind::Box, Color::clear()), Body::Trigger);
    trigger.get_component<Renderer>()->set_enabled(false);
    trigger.set_layer(layers::kCourse);
    // The rock sits on the edge of a crag beside the road, overhanging it: held (kinematic)
    // until the car passes the trigger, then it tips off the edge onto the road ahead.
    const Vec3 crag_at = on_road + Vec3{kRoadWidth * 0.5f + 2.0f, 6, 12};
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
    GameObject& s = make_shape(&level, "Soldier", layout.on_road(p, 0.9f), {0.8f, 1.8f, 0.8f},
                               plain(MeshKind::Capsule, {0.2f, 0.35f, 0.15f, 1}), Body::Trigger);
    s.set_tag("Soldier");
    s.set_layer(layers::kCourse);
    s.add_component<MissionTrigger>().mission = mission;
  }
  if (entry.bomb) bomb_setup(level, layout.on_road(*entry.bomb), mission);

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
    // The prompts that teach an action also complete when the player does it.
    auto& actions = tutorial.game_object().add_component<TutorialActions>();
    actions.tutorial = tutorial;
    if (Button* fire = wiring.btnWeapon ? wiring.btnWeapon->get_component<Button>() : nullptr) {
      bind(*fire, actions, "fired", &TutorialActions::fired);
    }
  }

  root.set_active(false);  // the level loader activates the chosen level
  return built;
}

}  // namespace pitlane::content
