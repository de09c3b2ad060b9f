// "GamePlay": every level of every mode (inactive until the level loader picks one), the four
// cars on one rig with the chosen one kept, the HUD with the game manager's panels, the
// briefing, the tutorial prompts, the minimap, the camera and lights.

#include <string>

#include "content/art.h"
#include "content/car_body.h"
#include "content/chase_camera.h"
#include "content/coin_sparkle.h"
#include "content/course_feedback.h"
#include "content/gameplay_keys.h"
#include "content/layers.h"
#include "content/level_builder.h"
#include "content/level_table.h"
#include "content/mobile_controls_content.h"
#include "content/player_car.h"
#include "content/scene_builders.h"
#include "content/skid_marks.h"
#include "content/speedometer.h"
#include "content/time_stop_notice.h"
#include "content/ui_kit.h"
#include "content/weapon.h"
#include "content/wheel_dust.h"
#include "content/world_kit.h"
#include "gameplay/ambient/key_press_paused.h"
#include "gameplay/ambient/lightonoff.h"
#include "gameplay/ambient/uv_scroll.h"
#include "gameplay/ambient/wheel_mover.h"
#include "gameplay/collisiondetectionscript.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/mission_ui.h"
#include "menus/bindings.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/car_recovery.h"
#include "platform/vehicle/drivable_area.h"
#include "platform/vehicle/ground_surface.h"

namespace pitlane::content {

namespace {

struct Hud {
  GameObject* canvas = nullptr;
  GameManager* manager = nullptr;
  MissionUI* briefing = nullptr;
  GameObject* health = nullptr;  // parntimg
  Image* filled = nullptr;
  Text* damage_label = nullptr;
  LevelWiring wiring;
  GameObject* lights_button = nullptr;
  Button* reset_button = nullptr;
  Image* reset_fade = nullptr;
  GameObject* briefing_panel = nullptr;
  GameObject* time_stop_notice = nullptr;
};

// A panel button named after the operation it calls, unless `object_name` says otherwise (the
// binding label always names the operation: scripts and tools find it by that).
Button& panel_button(Transform& panel, const char* operation, const char* caption, Vec2 offset, GameManager& gm,
                     void (GameManager::*op)(), const char* object_name = nullptr) {
  Button& b =
      make_button(panel, object_name != nullptr ? object_name : operation, caption, Place::centre({260, 70}, offset));
  bind(b, gm, operation, op);
  return b;
}

Hud build_hud(Runtime& rt) {
  Hud hud;
  GameObject& canvas = make_canvas(rt, "HUD", 10);
  hud.canvas = &canvas;
  Transform& root = canvas.transform();
  auto& gm = rt.create_object("GameManager").add_component<GameManager>();
  hud.manager = &gm;

  // In-level display.
  GameObject& play = make_panel(root, "pnGamePlay", Place::fill(), Color::clear());
  play.get_component<Image>()->raycast_target = false;
  Transform& p = play.transform();
  bind(make_button(p, "btn_pause", "II", Place::at({1, 1}, {80, 80}, {-60, -60}), palette::kButtonDark, 36), gm,
       "btn_pause", &GameManager::btn_pause);
  // The top middle of the screen is the banner's strip even while it is hidden: the HUD keeps to
  // the corners there and starts below it in the middle.
  GameObject& health =
      make_panel(p, "parntimg", Place::at({0, 1}, {260, 36}, {155, -40}), Color{0.1f, 0.1f, 0.1f, 0.8f});
  hud.health = &health;
  Image& filled =
      make_image(health.transform(), "Filled", art::solid({0.2f, 0.85f, 0.3f, 1}), Place::centre({250, 26}));
  filled.type = ImageType::Filled;
  filled.set_fill_amount(1.0f);
  hud.filled = &filled;
  hud.damage_label = &make_label(health.transform(), "collision", " 0/5", Place::at({0, 0}, {120, 40}, {60, -26}), 28);

  GameObject& timer = make_panel(p, "TimerDisplay", Place::at({0.5f, 1}, {200, 60}, {0, -135}), Color{0, 0, 0, 0.6f});
  Text& timer_text = make_label(timer.transform(), "txtTimer", "", Place::fill(), 40, palette::kAccent);
  timer.set_active(false);  // the timed missions show it
  hud.wiring.txtTimer = timer_text;

  Button& weapon =
      make_button(p, "btnWeapon", "Fire", Place::at({1, 0}, {140, 140}, {-100, 100}), palette::kButtonDark);
  bind(weapon, weapon.game_object().add_component<Weapon>(), "Fire", &Weapon::Fire);
  hud.wiring.btnWeapon = weapon.game_object();
  // The on-screen driving controls, in the style the vehicle settings hold.
  hud.wiring.moveJoystick = build_mobile_controls(p);
  // Speed at the bottom middle, where the eye rests between the road and the controls.
  GameObject& gauge = make_panel(p, "Speedometer", Place::at({0.5f, 0}, {220, 92}, {0, 56}), Color{0, 0, 0, 0.65f});
  gauge.get_component<Image>()->raycast_target = false;
  auto& speedometer = gauge.add_component<Speedometer>();
  Image& bar =
      make_image(gauge.transform(), "SpeedBar", art::solid(palette::kAccent), Place::at({0.5f, 0}, {200, 10}, {0, 12}));
  bar.type = ImageType::Filled;
  bar.set_fill_amount(0);
  bar.raycast_target = false;
  speedometer.dial = bar;
  speedometer.readout = make_label(gauge.transform(), "Speed", "0", Place::centre({130, 60}, {-30, 8}), 50,
                                   palette::kText, TextAnchor::MiddleRight);
  make_label(gauge.transform(), "Unit", "km/h", Place::centre({70, 40}, {70, 2}), 24, palette::kAccent,
             TextAnchor::MiddleLeft);

  GameObject& stopped = make_window(p, "TimeStopped", Place::at({0.5f, 1}, {560, 64}, {0, -220}), "");
  make_label(stopped.transform(), "Text", "Time stopped: press 0 to drive on", Place::fill(), 28);
  stopped.set_active(false);
  hud.time_stop_notice = &stopped;

  Button& lights =
      make_button(p, "LightsButton", "Lights", Place::at({1, 1}, {150, 70}, {-100, -150}), palette::kButtonDark, 24);
  hud.lights_button = &lights.game_object();
  hud.reset_button =
      &make_button(p, "Reset", "Reset", Place::at({0, 1}, {150, 70}, {110, -160}), palette::kButtonDark, 26);

  // The end-of-run overlay lies under the end panels, so it tints the world, not their buttons.
  GameObject& blood = make_panel(root, "pnBlood", Place::fill(), Color{0.6f, 0, 0, 0.45f});
  blood.get_component<Image>()->raycast_target = false;
  blood.set_active(false);
  hud.wiring.pnBlood = blood;

  GameObject& pause_panel = make_window(root, "pnPause", Place::centre({600, 420}), "Paused");
  panel_button(pause_panel.transform(), "btn_resume", "Resume", {0, 40}, gm, &GameManager::btn_resume);
  panel_button(pause_panel.transform(), "btn_Replay", "Replay", {0, -50}, gm, &GameManager::btn_Replay);
  panel_button(pause_panel.transform(), "btn_MainMenu", "Menu", {0, -140}, gm, &GameManager::btn_MainMenu);
  pause_panel.set_active(false);

  GameObject& complete = make_window(root, "pnLevelComplete", Place::centre({700, 460}), "Level complete!");
  make_label(complete.transform(), "Reward", "+500 coins", Place::centre({400, 60}, {0, 90}), 36);
  // The panel shows while time stands still: the coin twinkles in unscaled time.
  make_image(complete.transform(), "RewardCoin", art::coin(), Place::centre({52, 52}, {-140, 90}))
      .game_object()
      .add_component<CoinSparkle>()
      .seed = 37;
  Button& next =
      panel_button(complete.transform(), "btn_Next", "Next level", {0, 0}, gm, &GameManager::btn_Next, "nextButton");
  panel_button(complete.transform(), "btn_Replay", "Replay", {-150, -100}, gm, &GameManager::btn_Replay);
  panel_button(complete.transform(), "btn_MainMenu", "Menu", {150, -100}, gm, &GameManager::btn_MainMenu);
  complete.set_active(false);

  GameObject& over =
      make_window(root, "pnGameOver", Place::centre({700, 420}), "Game over", Color{0.36f, 0.08f, 0.08f, 1});
  panel_button(over.transform(), "btn_Replay", "Replay", {0, 0}, gm, &GameManager::btn_Replay);
  panel_button(over.transform(), "btn_MainMenu", "Menu", {0, -100}, gm, &GameManager::btn_MainMenu);
  over.set_active(false);

  // A car put back on the road comes out of black.
  Image& fade = make_image(root, "ResetFade", art::solid(Color::black()), Place::fill());
  fade.raycast_target = false;
  fade.game_object().set_active(false);
  hud.reset_fade = &fade;

  GameObject& wait = make_panel(root, "pnPleaseWait", Place::fill(), Color{0, 0, 0, 0.85f});
  make_label(wait.transform(), "Text", "Please wait...", Place::centre({500, 80}), 44);

  gm.pnGamePlay = play;
  gm.pnPause = pause_panel;
  gm.pnLevelComplete = complete;
  gm.pnGameOver = over;
  gm.nextButton = next.game_object();
  gm.pnPleaseWait = wait;

  // Briefing: shown when the level starts, with time held still until it is closed.
  GameObject& briefing_panel = make_window(root, "panelMission", Place::centre({900, 360}), "Mission");
  Text& briefing_text =
      make_label(briefing_panel.transform(), "txtMission", "", Place::centre({820, 160}, {0, 10}), 30);
  auto& briefing = rt.create_object("MissionUI").add_component<MissionUI>();
  briefing.panelMission = briefing_panel;
  briefing.txtMission = briefing_text;
  bind(make_button(briefing_panel.transform(), "btnCloseBriefing", "Go!", Place::at({0.5f, 0}, {240, 70}, {0, 60})),
       briefing, "btnCloseBriefing", &MissionUI::btnCloseBriefing);
  bind(make_button(p, "btnOpenBriefing", "?", Place::at({1, 1}, {80, 80}, {-150, -60}), palette::kButtonDark, 40),
       briefing, "btnOpenBriefing", &MissionUI::btnOpenBriefing);
  hud.briefing = &briefing;
  hud.briefing_panel = &briefing_panel;

  // The tutorial's prompts: each asks for something and carries the button that confirms it.
  // They belong to the in-level display, so the pause and end panels hide them.
  const char* prompts[9] = {
      "Drive forward: hold Up or W, or GAS.",
      "Steer: Left/Right or A/D, or the controls.",
      "Brake: hold Down or S, or BRAKE.",
      "Handbrake: Space or HANDBRAKE slides the tail.",
      "Press Fire: it knocks down soldiers nearby.",
      "Barriers and rocks damage your car.",
      "Press ? to read your mission again.",
      "Checkpoints lead to the finish. Lost? Reset.",
      "The minimap shows where to go.",
  };

  for (int k = 0; k < 9; ++k) {
    GameObject& prompt =
        make_window(p, "TutorialPrompt" + std::to_string(k + 1), Place::at({0.5f, 1}, {760, 110}, {0, -185}), "");
    make_label(prompt.transform(), "Text", prompts[k], Place::centre({560, 90}, {-90, 0}), 28);
    Button& ok = make_button(prompt.transform(), "TutorialOk" + std::to_string(k + 1), "OK",
                             Place::at({1, 0.5f}, {140, 70}, {-90, 0}));
    prompt.set_active(false);
    hud.wiring.tutorial_prompts.emplace_back(prompt);
    hud.wiring.tutorial_buttons.emplace_back(ok);
  }
  return hud;
}

DrivableArea* scenery(Hud& hud) {
  GameObject& sun = make_point(nullptr, "Sun", {0, 50, 0});
  sun.transform().set_rotation(Quat::euler(50, -30, 0));
  auto& light = sun.add_component<Light>();
  light.type = LightType::Directional;
  light.intensity = 1.1f;

  // The floor every level drives on, reaching past the longest level's far end; each level
  // draws its own ground over it. It is laid in tiles: a wheel's ray meets a small box exactly,
  // while on one box kilometres wide it lands centimetres off and the car bounces.
  constexpr Vec3 kFloorCentre{0, -0.5f, 700};
  constexpr Vec3 kFloorSize{1600, 1, 2600};
  constexpr float kTile = 200;
  GameObject& ground =
      make_shape(nullptr, "Ground", kFloorCentre, kFloorSize, textured(MeshKind::Box, art::grass(), {160, 260}));
  for (float x = -kFloorSize.x * 0.5f; x < kFloorSize.x * 0.5f; x += kTile) {
    for (float z = -kFloorSize.z * 0.5f; z < kFloorSize.z * 0.5f; z += kTile) {
      GameObject& tile = make_shape(&ground.transform(), "GroundTile", {x + kTile * 0.5f, 0, z + kTile * 0.5f},
                                    {kTile, 1, kTile}, plain(MeshKind::Box, Color::clear()), Body::Solid);
      tile.get_component<Renderer>()->set_enabled(false);
      tile.set_layer(layers::kCourse);
      // Grass until the active level's world answers for its road, kerbs and verges.
      tile.add_component<GroundSurface>().surface = Surface::Grass;
    }
  }
  // The floor's own edge less a margin, until the active level's world narrows the area to the
  // ground it drew: a car past it is put back on the road.
  auto& area = ground.add_component<DrivableArea>();
  area.min = {kFloorCentre.x - kFloorSize.x * 0.5f + 20, kFloorCentre.z - kFloorSize.z * 0.5f + 20};
  area.max = {kFloorCentre.x + kFloorSize.x * 0.5f - 20, kFloorCentre.z + kFloorSize.z * 0.5f - 20};
  area.floor_y = -5;

  GameObject& camera = make_point(nullptr, "MainCamera", {0, 6, -12});
  camera.add_component<Camera>().field_of_view = 60;
  camera.add_component<ChaseCamera>();

  // Start-line decorations every level shares: a windmill, a scrolling sign and four lamps.
  GameObject& mill = make_shape(nullptr, "Windmill", {-22, 6, 10}, {1.2f, 12, 1.2f},
                                plain(MeshKind::Cylinder, {0.85f, 0.85f, 0.8f, 1}));
  GameObject& blades = make_shape(&mill.transform(), "Blades", {0, 6, -0.8f}, {9, 0.8f, 0.2f},
                                  plain(MeshKind::Box, {0.9f, 0.2f, 0.2f, 1}));
  auto& spin = blades.add_component<WheelMover>();
  spin.Z = true;
  spin.turnSpeed = 2;
  GameObject& sign =
      make_shape(nullptr, "StartSign", {0, 6.5f, 4}, {14, 1.5f, 0.2f}, textured(MeshKind::Box, art::stripes(), {4, 1}));
  // A gantry over the start line carries it.
  make_shape(nullptr, "StartPostLeft", {-7.5f, 3.5f, 4}, {0.5f, 7, 0.5f}, plain(MeshKind::Box, {0.3f, 0.3f, 0.32f, 1}));
  make_shape(nullptr, "StartPostRight", {7.5f, 3.5f, 4}, {0.5f, 7, 0.5f}, plain(MeshKind::Box, {0.3f, 0.3f, 0.32f, 1}));
  auto& scroll = sign.add_component<UvScroll>();
  scroll.scrollSpeed_u = 0.5f;
  scroll.scrollSpeed_v = 0.0f;

  const char* lamp_names[4] = {"one", "two", "r1", "r2"};
  const Vec3 lamp_at[4] = {{-8, 4, 2}, {8, 4, 2}, {-8, 4, -6}, {8, 4, -6}};
  auto& switcher = hud.lights_button->add_component<lightonoff>();
  Ref<GameObject>* slots[4] = {&switcher.one, &switcher.two, &switcher.r1, &switcher.r2};
  for (int i = 0; i < 4; ++i) {
    make_shape(nullptr, std::string("Lamppost_") + lamp_names[i], {lamp_at[i].x, 2, lamp_at[i].z}, {0.3f, 4, 0.3f},
               plain(MeshKind::Cylinder, {0.3f, 0.3f, 0.3f, 1}));
    GameObject& lamp = make_shape(nullptr, lamp_names[i], lamp_at[i], {0.8f, 0.8f, 0.8f},
                                  plain(MeshKind::Sphere, {1, 0.95f, 0.7f, 1}));
    auto& l = lamp.add_component<Light>();
    l.range = 12;
    l.color = {1, 0.9f, 0.6f, 1};
    lamp.set_active(false);
    *slots[i] = lamp;
  }
  bind(*hud.lights_button->get_component<Button>(), switcher, "onoff", &lightonoff::onoff);
  return &area;
}

}  // namespace

void build_gameplay(Runtime& rt, const LevelTable& table) {
  Hud hud = build_hud(rt);
  DrivableArea* area = scenery(hud);

  // The minimap follows the chosen car (ShowCar points it at the car it keeps).
  GameObject& map = make_point(nullptr, "Minimap", {0, 60, 0});
  map.add_component<Minimap>();
  GameObject& minimap_view = make_panel(hud.canvas->transform(), "MinimapView",
                                        Place::at({1, 0}, {220, 220}, {-130, 300}), Color{0.05f, 0.1f, 0.05f, 0.6f});
  minimap_view.get_component<Image>()->raycast_target = false;

  // The four cars share one rig, which the level loader moves to the spawn point.
  GameObject& rig = make_point(nullptr, "PlayerRig", {0, 0.8f, 0});
  std::vector<GameObject*> cars = build_player_cars(rig.transform(), map);
  for (std::size_t i = 0; i < cars.size(); ++i) dress_car(*cars[i], static_cast<int>(i));
  rt.module<PhysicsWorld>().ignore_layer_collision(layers::kDamageSensor, layers::kCourse);
  for (GameObject* car : cars) {
    // The damage component sits on a sensor a little wider and longer than the car (and
    // shallower, clear of the ground), so barriers and rocks count as hits and the course does not.
    const Vec3 size = car->get_component<BoxCollider>()->size;
    GameObject& sensor = make_point(&car->transform(), "DamageSensor", {0, 0, 0});
    sensor.set_layer(layers::kDamageSensor);
    auto& box = sensor.add_component<BoxCollider>();
    box.size = {size.x + 0.3f, size.y * 0.8f, size.z + 0.3f};
    box.is_trigger = true;
    // Off the road the rear wheels throw up the ground (the car's own sounds are its CarAudio).
    car->add_component<WheelDust>().car = car->get_component<CarController>();
    // Where its tyres slide they leave marks.
    car->add_component<SkidMarks>().car = car->get_component<CarController>();

    sensor.add_component<HitFeedback>();
    auto& damage = sensor.add_component<collisiondetectionscript>();
    damage.collision = *hud.damage_label;
    damage.parntimg = *hud.health;
    damage.Filled = *hud.filled;
    damage.gamecontroller = *hud.manager;
    auto& recovery = car->add_component<CarRecovery>();
    recovery.area = *area;
    recovery.fade = *hud.reset_fade;
  }
  if (!cars.empty()) hud.wiring.carSpecialCollider = cars.front()->get_component<BoxCollider>();
  hud.wiring.player = rig;

  auto& loader = rt.create_object("LevelManager").add_component<LevelManager>();
  loader.Player = rig;
  loader.respawnPlayer = true;
  hud.manager->levelManager = loader;

  if (!table.error.empty()) rt.log().error("GamePlay: level table: " + table.error);
  std::vector<std::string>* briefings[3] = {&hud.briefing->missions, &hud.briefing->missionsm2,
                                            &hud.briefing->missionsm3};
  std::vector<Ref<GameObject>>* roots[3] = {&loader.Levels, &loader.Levelsm2, &loader.Levelsm3};
  std::vector<Ref<GameObject>>* spawns[3] = {&loader.playerSpawns, &loader.playerSpawnsm2, &loader.playerSpawnsm3};
  for (int mode = 1; mode <= 3; ++mode) {
    for (const LevelEntry* entry : table.of_mode(mode)) {
      BuiltLevel level = build_level(rt, *entry, hud.wiring);
      roots[mode - 1]->emplace_back(level.root);
      spawns[mode - 1]->emplace_back(level.spawn);
      briefings[mode - 1]->push_back(entry->briefing);
    }
  }

  GameObject& pause_keys = rt.create_object("KeyPressPaused");
  const auto& key_press = pause_keys.add_component<KeyPressPaused>();
  auto& notice = pause_keys.add_component<TimeStopNotice>();
  notice.notice = *hud.time_stop_notice;
  notice.stop_key = key_press.motionSlow0;

  auto& keys = rt.create_object("GameplayKeys").add_component<GameplayKeys>();
  keys.manager = *hud.manager;
  keys.pnGamePlay = hud.manager->pnGamePlay;
  keys.pnPause = hud.manager->pnPause;
  keys.blocking = {Ref<GameObject>(*hud.briefing_panel), hud.manager->pnLevelComplete, hud.manager->pnGameOver};
  keys.prompts = hud.wiring.tutorial_prompts;
  bind(*hud.reset_button, keys, "Reset", &GameplayKeys::Reset);
}

}  // namespace pitlane::content
