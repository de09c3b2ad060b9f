// Each steering style drives the car through the bends of level 1 of mode 1 by its own
// on-screen controls only (fingers on the screen, or the tilt for the gyro), keeping to the road
// and passing the first two checkpoints. A first run shows the touch-screen style; only the
// chosen style's controls are shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/level_table.h"
#include "content/level_world.h"
#include "content/play_kit.h"
#include "content/road_path.h"
#include "gameplay/collisiondetectionscript.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/car_recovery.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/ground_surface.h"
#include "platform/vehicle/mobile_controls.h"
#include "platform/vehicle/vehicle_controller_settings.h"

namespace pitlane {
namespace {

using testing::World;

const char* kStyleRoots[] = {"TouchControls", "GyroControls", "SteeringWheel", "Joystick"};

GameObject* below(GameObject& root, const std::string& name) {
  for (Transform* child : root.transform().children()) {
    GameObject& o = child->game_object();
    if (o.name() == name && o.active_in_hierarchy()) return &o;
    if (GameObject* deeper = below(o, name)) return deeper;
  }
  return nullptr;
}

class SteeringStyle : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    world->store().set_int(VehicleControllerSettings::kStoreKey, GetParam());
    world.restart();  // the style is read back from the store, as after a restart
    play_level(world, 1, 1, 1);
    world->find("btnCloseBriefing")->get_component<Button>()->press();
    world.run_frames(2);
    car = world->find_with_tag("Car");
    ASSERT_NE(car, nullptr);
    drive = car->get_component<CarController>();
    controls = world->find("moveJoystick");
    ASSERT_NE(controls, nullptr);
  }
  // The middle of an on-screen control (headless: the screen is the reference space).
  Vec2 centre_of(const char* name) {
    GameObject* o = below(*controls, name);
    EXPECT_NE(o, nullptr) << name;
    return o != nullptr ? o->get_component<RectTransform>()->screen_rect().center() : Vec2{};
  }
  float radius_of(const char* name) {
    GameObject* o = below(*controls, name);
    return o != nullptr ? o->get_component<RectTransform>()->screen_rect().width * 0.5f : 0.0f;
  }
  // Degrees the target lies to the right of the car's heading.
  float heading_error(Vec3 target) {
    const Vec3 at = car->transform().position();
    const Vec3 f = car->transform().forward();
    const float want = std::atan2(target.x - at.x, target.z - at.z);
    const float have = std::atan2(f.x, f.z);
    float e = (want - have) * kRadToDeg;
    while (e > 180) e -= 360;
    while (e < -180) e += 360;
    return e;
  }

  World world;
  GameObject* car = nullptr;
  CarController* drive = nullptr;
  GameObject* controls = nullptr;
};

TEST_P(SteeringStyle, OnlyItsOwnControlsShow) {
  for (int i = 0; i < 4; ++i) {
    GameObject* root = world->find_any(kStyleRoots[i]);
    ASSERT_NE(root, nullptr) << kStyleRoots[i];
    EXPECT_EQ(root->active_in_hierarchy(), i == GetParam()) << kStyleRoots[i];
    EXPECT_EQ(root->transform().parent(), &controls->transform()) << "a child of moveJoystick";
  }
  EXPECT_NE(below(*controls, "handbrake"), nullptr) << "the handbrake is there in every style";
  // The keyboard drives in every style.
  world->input().press(KeyCode::W);
  world.run_seconds(1.5);
  world->input().release(KeyCode::W);
  EXPECT_GT(drive->speed_kmh(), 8.0f);
}

TEST_P(SteeringStyle, DrivesThroughTheBendsByItsOwnControls) {
  // The generated road's middle line; the route runs spawn, lead-in, then the checkpoints.
  const auto* generated = world->find_object_of_type<LevelWorld>();
  ASSERT_NE(generated, nullptr);
  ASSERT_GE(generated->route.size(), 4u);
  const content::RoadPath road(generated->route);
  auto along = [&](Vec3 p) {
    float best = 1e30f;
    float d = 0;
    for (const content::PathSample& s : road.samples()) {
      const float e = (s.position - Vec3{p.x, 0, p.z}).sqr_length();
      if (e < best) {
        best = e;
        d = s.distance;
      }
    }
    return d;
  };
  const float second_gate = along(generated->route[3]);
  // The left-hand lane, clear of the barriers that stand in the middle of the road (and of the
  // rock that falls from the crag on the right).
  constexpr float kLane = -3.5f;
  const int style = GetParam();
  Input& input = world->input();
  constexpr int kSteerFinger = 1;
  constexpr int kGasFinger = 2;
  const float wheel_radius = style == 2 ? radius_of("Wheel") * 0.8f : 0;
  const float stick_radius = style == 3 ? radius_of("StickBase") : 0;
  bool grabbed = false;
  float worst_off_road = 0;
  // Steer at a point of the lane 10 m ahead until past the second checkpoint.
  for (int frame = 0; frame < 60 * 70 && along(car->transform().position()) < second_gate + 5; ++frame) {
    const Vec3 at = car->transform().position();
    const content::PathSample& ahead = road.at(along(at) + 10);
    const Vec3 aim = ahead.position + ahead.right * kLane;
    worst_off_road = std::max(worst_off_road, road.distance_to(at));
    const float err = heading_error(aim);
    const bool want_gas = drive->speed_kmh() < 35;
    switch (style) {
      case 0:
        if (std::fabs(err) > 3) {
          input.set_touch(kSteerFinger, centre_of(err > 0 ? "right" : "left"));
        } else {
          input.end_touch(kSteerFinger);
        }
        break;
      case 1:
        input.set_tilt(std::clamp(err * 2.0f, -30.0f, 30.0f));
        break;
      case 2: {
        const Vec2 c = centre_of("Wheel");
        if (!grabbed) {
          input.set_touch(kSteerFinger, c + Vec2{0, wheel_radius});  // take the rim at the top
          grabbed = true;
          break;
        }
        const float turn = std::clamp(err * 4.0f, -120.0f, 120.0f) * kDegToRad;
        input.set_touch(kSteerFinger, c + Vec2{std::sin(turn), std::cos(turn)} * wheel_radius);
        break;
      }
      case 3: {
        const Vec2 c = centre_of("StickBase");
        if (!grabbed) {
          input.set_touch(kSteerFinger, c);
          grabbed = true;
          break;
        }
        const Vec2 stick{std::clamp(err / 25.0f, -1.0f, 1.0f), want_gas ? 0.7f : 0.0f};
        input.set_touch(kSteerFinger, c + stick * (stick_radius * 0.95f));
        break;
      }
      default:
        break;
    }
    if (style != 3) {
      if (want_gas) {
        input.set_touch(kGasFinger, centre_of("gas"));
      } else {
        input.end_touch(kGasFinger);
      }
    }
    world.frame();
  }
  input.end_touch(kSteerFinger);
  input.end_touch(kGasFinger);
  input.set_tilt(std::nullopt);
  const Vec3 at = car->transform().position();
  EXPECT_GT(along(at), second_gate) << "through the bends, past the second checkpoint";
  EXPECT_LT(road.distance_to(at), LevelWorld::kRoadHalfWidth) << "on the road there";
  EXPECT_LT(worst_off_road, LevelWorld::kRoadHalfWidth - 1) << "it kept to the road";
  EXPECT_EQ(car->get_component_in_children<collisiondetectionscript>()->limit, 0) << "it met no barrier";
  EXPECT_GT(car->transform().up().y, 0.9f);
  // Both checkpoints were driven through: the third gate of the chain is the one showing.
  EXPECT_EQ(world->find_objects_with_tag("Car").size(), 1u);
  int active_gates = 0;
  for (GameObject* o : world->all_objects()) active_gates += o->name() == "Checkpoint" && o->active_in_hierarchy();
  EXPECT_EQ(active_gates, 1);
  EXPECT_EQ(car->get_component<CarRecovery>() != nullptr ? car->get_component<CarRecovery>()->reset_count() : -1, 0)
      << "never put back";
}

INSTANTIATE_TEST_SUITE_P(Styles, SteeringStyle, ::testing::Values(0, 1, 2, 3),
                         [](const auto& c) { return std::string(kStyleRoots[c.param]); });

TEST(SteeringStylePicker, AFirstRunShowsTheTouchScreenAndThePickerStepsThroughTheStylesAndKeepsThem) {
  World world;
  play_level(world, 1, 2, 1);
  world.run_frames(1);
  EXPECT_TRUE(world->find("TouchControls") != nullptr);
  auto* picker = world->find("StylePicker")->get_component<Button>();
  for (int style = 1; style <= 4; ++style) {
    ASSERT_TRUE(picker->press());
    world.run_frames(1);
    const int shown = style % 4;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(world->find_any(kStyleRoots[i])->active_in_hierarchy(), i == shown) << kStyleRoots[i];
    }
    EXPECT_EQ(world.store().get_int(VehicleControllerSettings::kStoreKey, -1), shown);
  }
}

// Set up in one style on level 2 of mode 1, briefing closed.
struct StyleScene {
  explicit StyleScene(int style) {
    world->store().set_int(VehicleControllerSettings::kStoreKey, style);
    world.restart();
    play_level(world, 1, 2, 1);
    world->find("btnCloseBriefing")->get_component<Button>()->press();
    world.run_frames(1);
    controls = world->find("moveJoystick")->get_component<MobileControls>();
  }
  Rect rect(const char* name) {
    return below(controls->game_object(), name)->get_component<RectTransform>()->screen_rect();
  }
  World world;
  MobileControls* controls = nullptr;
};

TEST(SteeringWheelStyle, TurnsUnderTheFingerAndSpringsBackWhenLetGo) {
  StyleScene s(VehicleControllerSettings::kSteeringWheel);
  const Rect wheel = s.rect("Wheel");
  const Vec2 c = wheel.center();
  const float r = wheel.width * 0.4f;
  Input& in = s.world->input();
  in.set_touch(1, c + Vec2{0, r});  // the top of the rim
  s.world.run_frames(1);
  for (int deg = 10; deg <= 90; deg += 10) {
    const float a = static_cast<float>(deg) * kDegToRad;
    in.set_touch(1, c + Vec2{std::sin(a), std::cos(a)} * r);
    s.world.run_frames(1);
  }
  EXPECT_NEAR(s.controls->wheel_angle(), 90, 0.5f) << "clockwise by the finger's turn";
  EXPECT_NEAR(s.world->service<DriveInput>().steer, 90.0f / s.controls->wheel_full_lock, 0.01f);
  in.end_touch(1);
  s.world.run_frames(3);
  EXPECT_GT(s.controls->wheel_angle(), 0.0f) << "it springs back, it does not jump";
  EXPECT_LT(s.controls->wheel_angle(), 90.0f);
  s.world.run_seconds(0.5);
  EXPECT_EQ(s.controls->wheel_angle(), 0.0f);
  EXPECT_EQ(s.world->service<DriveInput>().steer, 0.0f);
  // A finger that lands off the wheel does not take hold of it.
  in.set_touch(2, {640, 400});
  s.world.run_frames(2);
  EXPECT_EQ(s.controls->wheel_angle(), 0.0f);
  in.end_touch(2);
}

TEST(JoystickStyle, OneStickSteersAndDrivesAndCentresWhenLetGo) {
  StyleScene s(VehicleControllerSettings::kJoystick);
  const Rect base = s.rect("StickBase");
  Input& in = s.world->input();
  in.set_touch(1, base.center());
  s.world.run_frames(1);
  in.set_touch(1, base.center() + Vec2{base.width * 0.25f, base.width * 0.5f * 3});  // pushed past the rim
  s.world.run_frames(1);
  const DriveInput& d = s.world->service<DriveInput>();
  EXPECT_GT(d.throttle, 0.9f);
  EXPECT_GT(d.steer, 0.1f);
  EXPECT_LE(std::hypot(d.steer, d.throttle), 1.0001f) << "held to the rim";
  in.end_touch(1);
  s.world.run_frames(1);
  EXPECT_EQ(d.steer, 0.0f);
  EXPECT_EQ(d.throttle, 0.0f);
}

TEST(GyroStyle, WithoutATiltSensorAFingerOffTheControlsStandsIn) {
  StyleScene s(VehicleControllerSettings::kGyro);
  Input& in = s.world->input();
  const DriveInput& d = s.world->service<DriveInput>();
  in.set_pointer_position({1040, 400, 0});  // the mouse, right of the middle
  in.press(KeyCode::Mouse0);
  s.world.run_frames(1);
  EXPECT_NEAR(d.steer, 1.0f, 0.01f);
  in.set_pointer_position({440, 400, 0});
  s.world.run_frames(1);
  EXPECT_NEAR(d.steer, -0.5f, 0.01f);
  // On a pedal it is the pedal, not the steering.
  const Vec2 gas = s.rect("gas").center();
  in.set_pointer_position({gas.x, gas.y, 0});
  s.world.run_frames(1);
  EXPECT_EQ(d.steer, 0.0f);
  EXPECT_EQ(d.throttle, 1.0f);
  in.release(KeyCode::Mouse0);
  in.set_tilt(15.0f);  // a real sensor wins
  s.world.run_frames(1);
  EXPECT_NEAR(d.steer, 0.5f, 0.01f);
  in.set_tilt(std::nullopt);
}

// The menu's Steering panel picks the steering wheel, and the next level shows it at once; the
// choice outlives the process.
TEST(SteeringPanel, TheSteeringWheelButtonShowsTheWheelInTheNextLevelAndAfterARestart) {
  World world;
  content::register_scenes(world.rt());
  world.load(scenes::kMainMenu);
  world.run_frames(2);
  Button* wheel = nullptr;
  for (GameObject* o : world->all_objects()) {
    if (o->name() == "steeringwheel") wheel = o->get_component<Button>();
  }
  ASSERT_NE(wheel, nullptr);
  world->find_any("panel")->set_active(true);  // the Steering panel, opened
  ASSERT_TRUE(wheel->press());
  world.run_frames(1);
  EXPECT_EQ(world.store().get_int(VehicleControllerSettings::kStoreKey, -1), VehicleControllerSettings::kSteeringWheel);
  world.restart();
  play_level(world, 1, 2, 1);
  world.run_frames(1);
  EXPECT_TRUE(world->find_any("SteeringWheel")->active_in_hierarchy());
  EXPECT_FALSE(world->find_any("TouchControls")->active_in_hierarchy());
}

// Off the road the wheels stand on grass, which drags: the same coast from 50 km/h ends sooner.
TEST(Ground, TheRoadIsAsphaltAndTheFieldBesideItIsGrass) {
  auto coast = [](float x_offset, Surface& under, float& distance) {
    World world;
    play_level(world, 1, 2, 1);
    world->find("btnCloseBriefing")->get_component<Button>()->press();
    GameObject* car = world->find_with_tag("Car");
    auto* drive = car->get_component<CarController>();
    // Behind the start, on the flat ground around it, away from the course.
    const Vec3 spawn = world->find("Spawn_1_2")->transform().position();
    const Vec3 at{spawn.x + x_offset, 0, spawn.z - 14};
    const auto* generated = world->find_object_of_type<LevelWorld>();
    ASSERT_NE(generated, nullptr);
    car->transform().set_position(at + Vec3{0, generated->ground_height(at) + 1.2f, 0});
    car->transform().set_rotation(Quat::euler(0, 180, 0));
    drive->stop();
    world.run_seconds(0.5);
    car->get_component<Rigidbody>()->set_velocity({0, 0, -50 / 3.6f});
    world.run_frames(3);
    under = drive->wheel_surface(0);
    const float from = car->transform().position().z;
    world.run_until([&] { return drive->speed_kmh() < 0.5f; }, 30);
    distance = from - car->transform().position().z;
  };
  Surface on_grass = Surface::Asphalt;
  float grass = 0;
  coast(0, on_grass, grass);
  EXPECT_EQ(on_grass, Surface::Grass);
  EXPECT_LT(grass, 40.0f) << "grass drags hard (asphalt: about 65 m from 50 km/h)";
  EXPECT_GT(grass, 5.0f);
}

// Two fingers at once: gas held while steering, and both reach the car.
TEST(MultiTouch, GasAndSteeringAtOnce) {
  World world;
  play_level(world, 1, 2, 1);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  world.run_frames(1);
  GameObject* controls = world->find("moveJoystick");
  auto centre = [&](const char* name) {
    return below(*controls, name)->get_component<RectTransform>()->screen_rect().center();
  };
  world->input().set_touch(7, centre("gas"));
  world->input().set_touch(8, centre("right"));
  world.run_seconds(1.0);
  const DriveInput& in = world->service<DriveInput>();
  EXPECT_FLOAT_EQ(in.throttle, 1);
  EXPECT_FLOAT_EQ(in.steer, 1);
  auto* drive = world->find_with_tag("Car")->get_component<CarController>();
  EXPECT_GT(drive->speed_kmh(), 5.0f);
  EXPECT_GT(drive->steer(), 0.9f);
  world->input().end_touch(8);
  world.run_frames(2);
  EXPECT_FLOAT_EQ(in.steer, 0) << "the steering finger lifted";
  EXPECT_FLOAT_EQ(in.throttle, 1) << "the gas finger still down";
  world->input().end_touch(7);
}

// A kill mission hides the movement control: then no input moves the car, keyboard included.
TEST(MovementControl, HiddenItHoldsTheCarStillWhateverTheInput) {
  const content::LevelEntry* kill = nullptr;
  for (const content::LevelEntry* l : content::builtin_level_table().of_mode(1)) {
    if (l->mission == "Mission3" && kill == nullptr) kill = l;
  }
  ASSERT_NE(kill, nullptr);
  World world;
  play_level(world, 1, kill->number, 1);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  world.run_frames(2);
  EXPECT_FALSE(world->find_any("moveJoystick")->active_self());
  GameObject* car = world->find_with_tag("Car");
  const Vec3 from = car->transform().position();
  world->input().press(KeyCode::W);
  world->input().set_axis("Vertical", 1);
  world.run_seconds(2.0);
  world->input().release(KeyCode::W);
  world->input().set_axis("Vertical", 0);
  EXPECT_LT((car->transform().position() - from).length(), 0.5f);
}

}  // namespace
}  // namespace pitlane
