// The six scenes as the game builds them: each loads and runs without an error line, and every
// level of the table can be played through its checkpoint chain to the goal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/car_table.h"
#include "content/level_table.h"
#include "content/play_kit.h"
#include "content/scenes.h"
#include "gameplay/collisiondetectionscript.h"
#include "gameplay/game_manager.h"
#include "menus/level_selection.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/net/picture_decoder.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/car_recovery.h"
#include "platform/vehicle/drivable_area.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/loopback_server.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

std::string tiny_png() {
  Picture p;
  p.width = 4;
  p.height = 4;
  p.rgba.assign(4 * 4 * 4, 200);
  return encode_png(p);
}

// A promotion feed on 127.0.0.1 (the shared loopback server) so the menu's presenters have
// something real to fetch.
class FeedServer {
 public:
  FeedServer() {
    const std::string base = url();
    server_.set_body("/Int_Quor_Google.xml",
                     "<games><count id=\"2\"/>"
                     "<game id=\"1\"><promoText>One</promoText><thumbURL>" +
                         base + "/p.png</thumbURL><Link>" + base +
                         "/1</Link></game>"
                         "<game id=\"2\"><promoText>Two</promoText><thumbURL>" +
                         base + "/p.png</thumbURL><Link>" + base +
                         "/2</Link></game>"
                         "</games>",
                     "application/xml");
    server_.set_body("/p.png", tiny_png(), "image/png");
  }
  [[nodiscard]] std::string url() const { return server_.base(); }

 private:
  testing::LoopbackServer server_;
};

Settings game_settings(const FeedServer& feed) {
  Settings s;
  s.set("promo.server", feed.url());
  return s;
}

std::string first_error(const Log& log) {
  for (const LogEntry& e : log.entries()) {
    if (e.level == LogLevel::Error) return e.text;
  }
  return {};
}

class Scenes : public ::testing::Test {
 protected:
  Scenes() : world_(game_settings(feed_)) {
    content::register_scenes(world_.rt());
    world_->app().set_url_opener([](const std::string&) {});
  }
  FeedServer feed_;
  World world_;
};

TEST_F(Scenes, EverySceneLoadsAndRunsWithoutAnErrorLine) {
  const char* names[] = {scenes::kSplash,         scenes::kMainMenu,     scenes::kCarShop,
                         scenes::kLevelSelection, scenes::kLoadingScene, scenes::kGamePlay};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    world_.load(name);
    world_.run_seconds(1.5);
    EXPECT_EQ(world_.log().error_count(), 0u) << first_error(world_.log());
  }
}

TEST_F(Scenes, TheGameStartsAtTheSplashAndReachesTheMenu) {
  world_.load(content::first_scene());
  EXPECT_EQ(world_->scenes().active_scene(), scenes::kSplash);
  world_.run_seconds(3.1);
  EXPECT_EQ(world_->scenes().active_scene(), scenes::kMainMenu);
  // The music player is the one object that outlives every scene.
  world_.load(scenes::kCarShop);
  world_.load(scenes::kMainMenu);
  int players = 0;
  for (GameObject* o : world_->all_objects()) players += o->name() == "MusicPlayer" ? 1 : 0;
  EXPECT_EQ(players, 1);
}

// The shop's bars come from the car table the cars drive by: the dearest car is the fastest
// and quickest, and every bar of every car shows some of its figure.
TEST_F(Scenes, TheCarShopDrawsEachCarsBarsFromTheCarTable) {
  world_.load(scenes::kCarShop);
  world_.run_frames(2);
  const content::CarTable& table = content::builtin_car_table();
  ASSERT_EQ(table.cars.size(), 4u);
  auto bar = [&](int number, const char* name) {
    GameObject* picture = world_->find_any("CarImage" + std::to_string(number));
    EXPECT_NE(picture, nullptr);
    for (Image* image : picture->get_components_in_children<Image>(true)) {
      if (image->game_object().name() == name) return image->fill_amount();
    }
    ADD_FAILURE() << "no " << name << " on car " << number;
    return -1.0f;
  };
  for (const content::CarSpec& car : table.cars) {
    const content::CarBars want = content::bars_of(table, car);
    EXPECT_FLOAT_EQ(bar(car.number, "SpeedBar"), want.speed) << car.name;
    EXPECT_FLOAT_EQ(bar(car.number, "AccelerationBar"), want.acceleration) << car.name;
    EXPECT_FLOAT_EQ(bar(car.number, "HandlingBar"), want.handling) << car.name;
    EXPECT_GT(want.speed, 0.3f);
  }
  EXPECT_FLOAT_EQ(bar(4, "SpeedBar"), 1.0f);
  EXPECT_FLOAT_EQ(bar(4, "AccelerationBar"), 1.0f);
  EXPECT_LT(bar(1, "SpeedBar"), bar(2, "SpeedBar"));
  EXPECT_LT(bar(1, "AccelerationBar"), bar(4, "AccelerationBar") * 0.7f);
}

// Every level of every mode: the chosen level is active, the car stands at its spawn, and
// reaching each checkpoint in turn and then the goal completes the level.
TEST(LevelChains, EveryLevelCanBeDrivenToItsGoal) {
  const content::LevelTable& table = content::builtin_level_table();
  for (const content::LevelEntry& entry : table.levels) {
    SCOPED_TRACE("mode " + std::to_string(entry.mode) + " level " + std::to_string(entry.number));
    World world;
    play_level(world, entry.mode, entry.number, 1);
    const std::string suffix = std::to_string(entry.mode) + "_" + std::to_string(entry.number);
    GameObject* root = world->find("Level_" + suffix);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->active_in_hierarchy());
    EXPECT_TRUE(world.log().contains("level " + std::to_string(entry.number)));

    GameObject* car = world->find_with_tag("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "CarNumber1");
    // The table's own spawn of this level (each level has its own, so a spawn taken from the
    // wrong index puts the car somewhere else).
    EXPECT_NEAR(car->transform().position().x, entry.spawn.x, 0.5f);
    EXPECT_NEAR(car->transform().position().z, entry.spawn.z, 0.5f);

    auto drive_to = [&](const char* name) {
      GameObject* target = world->find(name);
      ASSERT_NE(target, nullptr) << name;
      car->transform().set_position(target->transform().position());
      if (auto* body = car->get_component<Rigidbody>()) body->set_velocity(Vec3::zero());
      world.run_seconds(0.3);
    };
    for (std::size_t i = 0; i < entry.checkpoints.size(); ++i) {
      EXPECT_EQ(world->find("Goal"), nullptr) << "the goal shows only after the last checkpoint";
      drive_to("Checkpoint");
    }
    drive_to("Goal");
    Ref<GameManager> gm = GameManager::instance();
    ASSERT_TRUE(gm);
    EXPECT_TRUE(gm->isCompleted);
    // Driving the course is free: only what the car runs into counts as damage.
    auto* damage = car->get_component_in_children<collisiondetectionscript>();
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->limit, 0) << "checkpoints, rock triggers and the goal are not hits";
    EXPECT_EQ(world.log().error_count(), 0u) << first_error(world.log());
  }
}

}  // namespace
}  // namespace pitlane

namespace pitlane {
namespace {

// Barriers are solid hits: a car driven head-on into one at 40 km/h is stopped by it (below
// 10 km/h just after), and its damage sensor counts the contact once; the course is no hit.
class BarrierHit : public ::testing::TestWithParam<int> {};

TEST_P(BarrierHit, HeadOnAt40StopsTheCarAndCountsOneHit) {
  World world;
  const int number = GetParam();
  play_level(world, 2, 1, number);
  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name(), "CarNumber" + std::to_string(number));
  auto* damage = car->get_component_in_children<collisiondetectionscript>();
  auto* drive = car->get_component<CarController>();
  ASSERT_NE(damage, nullptr);
  ASSERT_NE(drive, nullptr);
  auto* body = car->get_component<Rigidbody>();
  car->transform().set_position(world->find("Checkpoint")->transform().position());
  body->set_velocity(Vec3::zero());
  world.run_seconds(0.5);
  EXPECT_EQ(damage->limit, 0) << "a checkpoint is no hit";

  // 25 m short of the barrier, facing it, rolling at 40 km/h and held there until it hits.
  const Vec3 barrier = world->find("Obstacle")->transform().position();
  car->transform().set_position({barrier.x, 1.2f, barrier.z - 25});
  car->transform().set_rotation(Quat::identity());
  drive->stop();
  body->set_velocity({0, 0, 40 / 3.6f});
  float at_impact = 0;
  const bool hit = world.run_until(
      [&] {
        if (damage->limit > 0) return true;
        at_impact = drive->speed_kmh();
        drive->set_input(at_impact < 40 ? 1.0f : 0.0f, 0, 0);
        return false;
      },
      6);
  ASSERT_TRUE(hit) << "the sensor met the barrier; car at " << car->transform().position().x << ","
                   << car->transform().position().y << "," << car->transform().position().z << " barrier at "
                   << barrier.x << "," << barrier.z << " speed " << drive->speed_kmh();
  EXPECT_NEAR(at_impact, 40, 4) << "the speed just before the hit";
  drive->set_input(0, 0, 0);
  world.run_seconds(0.3);
  EXPECT_LT(drive->speed_kmh(), 10.0f) << "the barrier stopped it";
  EXPECT_LT(car->transform().position().z, barrier.z) << "it did not pass through";
  world.run_seconds(2.0);
  EXPECT_EQ(damage->limit, 1) << "one contact, one hit";
  EXPECT_EQ(world.log().error_count(), 0u) << first_error(world.log());
}

INSTANTIATE_TEST_SUITE_P(EveryCar, BarrierHit, ::testing::Values(1, 2, 3, 4),
                         [](const auto& c) { return "Car" + std::to_string(c.param); });

// A car that leaves the drivable world, or lies on its roof, is put back at the last checkpoint
// it passed, at rest and upright, facing along the road.
class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    play_level(world, 1, 2, 1);
    car = world->find_with_tag("Car");
    ASSERT_NE(car, nullptr);
    recovery = car->get_component<CarRecovery>();
    drive = car->get_component<CarController>();
    ASSERT_NE(recovery, nullptr);
    GameObject* gate = world->find("Checkpoint");
    checkpoint = gate->transform().position();
    checkpoint_forward = gate->transform().forward();
    place(checkpoint, Quat::identity());
    world.run_seconds(0.5);
    ASSERT_FALSE(gate->active_in_hierarchy()) << "the car passed the first checkpoint";
  }
  void place(Vec3 at, Quat rotation) {
    car->transform().set_position(at);
    car->transform().set_rotation(rotation);
    drive->stop();
  }
  // Back at the checkpoint: on the ground there, at rest, upright and facing along the road.
  void expect_back_at_checkpoint() {
    const Vec3 at = car->transform().position();
    EXPECT_NEAR(at.x, checkpoint.x, 1.0f);
    EXPECT_NEAR(at.z, checkpoint.z, 1.0f);
    EXPECT_LT(at.y, 2.0f);
    EXPECT_GT(car->transform().up().y, 0.95f);
    EXPECT_GT(dot(car->transform().forward(), checkpoint_forward), 0.95f);
    EXPECT_LT(drive->speed_kmh(), 3.0f);
  }
  World world;
  GameObject* car = nullptr;
  CarRecovery* recovery = nullptr;
  CarController* drive = nullptr;
  Vec3 checkpoint{};
  Vec3 checkpoint_forward{};
};

TEST_F(Recovery, DrivenOffTheEdgeItIsBackAtItsCheckpointWithinFiveSeconds) {
  // 20 m inside the drivable area's edge (the level's world sized it), heading out of it at
  // 60 km/h under full throttle.
  const auto* area = world->find("Ground")->get_component<DrivableArea>();
  ASSERT_NE(area, nullptr);
  ASSERT_GT(area->max.x, checkpoint.x + 100) << "the area reaches well past the road";
  place({area->max.x - 20, 1.2f, checkpoint.z}, Quat::euler(0, 90, 0));
  car->get_component<Rigidbody>()->set_velocity({60 / 3.6f, 0, 0});
  drive->set_input(1, 0, 0);
  const bool back = world.run_until([&] { return recovery->reset_count() > 0; }, 5.0);
  drive->set_input(0, 0, 0);
  ASSERT_TRUE(back);
  world.run_seconds(0.5);
  expect_back_at_checkpoint();
  EXPECT_EQ(recovery->reset_count(), 1);
  EXPECT_TRUE(world.log().contains("CarRecovery: CarNumber1 put back on the road"));
}

TEST_F(Recovery, FallingBelowTheWorldPutsItBack) {
  // Beyond the floor's far end there is nothing under it.
  GameObject* floor = world->find("Ground");
  const float far_end = floor->transform().position().z + floor->get_component<Renderer>()->size.z * 0.5f;
  place({0, 1.2f, far_end + 50}, Quat::identity());
  ASSERT_TRUE(world.run_until([&] { return recovery->reset_count() > 0; }, 5.0));
  world.run_seconds(0.5);
  expect_back_at_checkpoint();
}

TEST_F(Recovery, OnItsRoofForThreeSecondsPutsItBackAndNotSooner) {
  place({checkpoint.x + 30, 1.5f, checkpoint.z}, Quat::euler(0, 0, 180));
  world.run_seconds(2.5);
  EXPECT_EQ(recovery->reset_count(), 0) << "a moment on the roof is no reset yet";
  EXPECT_LT(car->transform().up().y, 0.0f);
  world.run_seconds(1.0);
  EXPECT_EQ(recovery->reset_count(), 1);
  world.run_seconds(0.5);
  expect_back_at_checkpoint();
}

TEST_F(Recovery, TheResetButtonAndTheRKeyPutItBackAtOnce) {
  place({checkpoint.x + 20, 1.2f, checkpoint.z + 10}, Quat::euler(0, 40, 0));
  world.run_seconds(0.5);
  ASSERT_TRUE(world->find_any("panelMission") != nullptr);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  ASSERT_TRUE(world->find("Reset")->get_component<Button>()->press());
  EXPECT_EQ(recovery->reset_count(), 1);
  EXPECT_TRUE(world->find_any("ResetFade")->active_in_hierarchy()) << "it comes out of black";
  world.run_seconds(0.7);
  expect_back_at_checkpoint();
  EXPECT_FALSE(world->find_any("ResetFade")->active_in_hierarchy()) << "the fade has cleared";

  place({checkpoint.x - 20, 1.2f, checkpoint.z}, Quat::identity());
  world->input().press(KeyCode::R);
  world.run_frames(1);
  world->input().release(KeyCode::R);
  EXPECT_EQ(recovery->reset_count(), 2);
  world.run_seconds(0.5);
  expect_back_at_checkpoint();
}

// Escape (the back button, a gamepad's Start) pauses only while the player could press the
// pause button, and resumes from the pause panel.
TEST(PauseKey, EscapePausesOnlyWhileDrivingAndResumesFromThePausePanel) {
  World world;
  play_level(world, 1, 2, 1);
  auto escape = [&] {
    world->input().press(KeyCode::Escape);
    world.run_frames(1);
    world->input().release(KeyCode::Escape);
    world.run_frames(1);
  };
  GameObject* pause = world->find_any("pnPause");
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(world->find("panelMission")->active_in_hierarchy());
  escape();
  EXPECT_FALSE(pause->active_in_hierarchy()) << "the briefing is open";
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  escape();
  EXPECT_TRUE(pause->active_in_hierarchy());
  EXPECT_EQ(world->time_scale(), 0.0f);
  if (AdsManager::instance().interstitial_showing()) AdsManager::instance().close_interstitial();
  escape();
  EXPECT_FALSE(pause->active_in_hierarchy());
  EXPECT_EQ(world->time_scale(), 1.0f);
  EXPECT_TRUE(world->find("pnGamePlay")->active_in_hierarchy());

  GameManager::instance()->LevelComplete();
  escape();
  EXPECT_FALSE(pause->active_in_hierarchy()) << "the level-complete panel is open";
}

TEST(PauseKey, EscapeDoesNothingWhileATutorialPromptShows) {
  World world;
  play_level(world, 1, 1, 1);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  world.run_frames(2);
  ASSERT_TRUE(world->find("TutorialPrompt1") != nullptr);
  world->input().press(KeyCode::Escape);
  world.run_frames(1);
  world->input().release(KeyCode::Escape);
  world.run_frames(1);
  EXPECT_FALSE(world->find_any("pnPause")->active_in_hierarchy());
}

// The kill missions: the soldiers count down by the weapon and by the car, and the last one
// completes the level.
TEST(KillMission, TheFireButtonAndTheCarBothCountSoldiers) {
  const content::LevelTable& table = content::builtin_level_table();
  const content::LevelEntry* kill = nullptr;
  for (const content::LevelEntry* l : table.of_mode(1)) {
    if (l->mission == "Mission3" && l->soldiers.size() >= 2) kill = l;
  }
  ASSERT_NE(kill, nullptr);
  World world;
  play_level(world, 1, kill->number, 1);

  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  const std::size_t soldiers = world->find_objects_with_tag("Soldier").size();
  ASSERT_EQ(soldiers, kill->soldiers.size());
  EXPECT_TRUE(world->find_any("btnWeapon")->active_in_hierarchy()) << "kill missions keep the weapon";

  // Out of range: the shot hits nothing.
  car->transform().set_position({500, 1, 500});
  world.run_frames(2);
  ASSERT_TRUE(world->find("btnWeapon")->get_component<Button>()->press());
  EXPECT_EQ(world->find_objects_with_tag("Soldier").size(), soldiers);

  // Next to the first soldier: one shot, one soldier down.
  GameObject* first = world->find_with_tag("Soldier");
  car->transform().set_position(first->transform().position() + Vec3{0, 1, -6});
  world.run_frames(2);
  world->find("btnWeapon")->get_component<Button>()->press();
  EXPECT_EQ(world->find_objects_with_tag("Soldier").size(), soldiers - 1);
  EXPECT_FALSE(GameManager::instance()->isCompleted);

  // Running one down counts the same.
  GameObject* second = world->find_with_tag("Soldier");
  car->transform().set_position(second->transform().position());
  car->get_component<Rigidbody>()->set_velocity(Vec3::zero());
  world.run_seconds(0.3);
  EXPECT_EQ(world->find_objects_with_tag("Soldier").size(), soldiers - 2);

  // The rest by the weapon, each from close by: the last completes the level.
  while (GameObject* next = world->find_with_tag("Soldier")) {
    car->transform().set_position(next->transform().position() + Vec3{0, 1, -6});
    world.run_frames(1);
    world->find("btnWeapon")->get_component<Button>()->press();
  }
  EXPECT_TRUE(GameManager::instance()->isCompleted);
  EXPECT_TRUE(world.log().contains("Mission DOne"));
}

}  // namespace
}  // namespace pitlane

namespace pitlane {
namespace {

// A table with more levels than the built-in one: the level-selection screen offers a button
// for each of them, and the gameplay scene plays the added one.
TEST(LevelSelectionContent, OffersALevelButtonForEveryLevelOfTheTable) {
  std::string text(content::builtin_level_text());
  for (int n = 11; n <= 12; ++n) {
    text += "\nlevel 1 " + std::to_string(n) +
            "\nmission Mission1\nspawn 5 -3 0\ncheckpoint 0 40\ngoal 0 80\nbriefing Added level " + std::to_string(n) +
            "\nend\n";
  }
  const content::LevelTable table = content::parse_level_table(text);
  ASSERT_EQ(table.error, "");
  World world;
  content::register_scenes(world.rt(), table);
  world.load(scenes::kLevelSelection);
  world.frame();
  auto* screen = world->find_object_of_type<LevelSelection>(true);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->levels.size(), 12u);
  EXPECT_EQ(screen->levelsm2.size(), table.of_mode(2).size());
  EXPECT_EQ(screen->levels[11]->bindings(), std::vector<std::string>{"btnSelectLevel(12)"});

  Preferences::Instance().LevelUnlock(12);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = true;
  Preferences::Instance().Level(12);
  world->store().set_int("CarNumber1", 1);
  world.load(scenes::kGamePlay);
  world.run_frames(2);
  GameObject* root = world->find("Level_1_12");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->active_in_hierarchy());
  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  EXPECT_NEAR(car->transform().position().x, 5.0f, 0.5f);
  EXPECT_NEAR(car->transform().position().z, -3.0f, 0.5f);
}

}  // namespace
}  // namespace pitlane
