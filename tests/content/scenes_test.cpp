// The six scenes as the game builds them: each loads and runs without an error line, and every
// level of the table can be played through its checkpoint chain to the goal.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "content/level_table.h"
#include "content/scenes.h"
#include "gameplay/collisiondetectionscript.h"
#include "gameplay/game_manager.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/net/picture_decoder.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/button.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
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

// A promotion feed on 127.0.0.1 so the menu's presenters have something real to fetch.
class FeedServer {
 public:
  FeedServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    const std::string base = url();
    feed_ =
        "<games><count id=\"2\"/>"
        "<game id=\"1\"><promoText>One</promoText><thumbURL>" +
        base + "/p.png</thumbURL><Link>" + base +
        "/1</Link></game>"
        "<game id=\"2\"><promoText>Two</promoText><thumbURL>" +
        base + "/p.png</thumbURL><Link>" + base +
        "/2</Link></game>"
        "</games>";
    picture_ = tiny_png();
    server_.Get("/Int_Quor_Google.xml",
                [this](const httplib::Request&, httplib::Response& r) { r.set_content(feed_, "application/xml"); });
    server_.Get("/p.png",
                [this](const httplib::Request&, httplib::Response& r) { r.set_content(picture_, "image/png"); });
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FeedServer() {
    server_.stop();
    thread_.join();
  }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::string feed_;
  std::string picture_;
  std::thread thread_;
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

// Enters the gameplay scene the way the level-selection screen and loading bar do: the chosen
// car's key, the mode flag and the stored level set, "GamePlay" loaded, two frames run, then the
// opening interstitial closed and the briefing's time stop lifted as a player would.
void play_level(World& world, int mode, int level, int car) {
  content::register_scenes(world.rt());
  world->store().set_int("CarNumber" + std::to_string(car), 1);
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
  world->set_time_scale(1);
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
    const Vec3 spawn = world->find("Spawn_" + suffix)->transform().position();
    EXPECT_NEAR(car->transform().position().x, spawn.x, 0.5f);
    EXPECT_NEAR(car->transform().position().z, spawn.z, 0.5f);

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

// Barriers are hits: the damage sensor counts them, once per re-arm time.
TEST(Damage, BarriersCountAsHitsAndTheCourseDoesNot) {
  World world;
  play_level(world, 2, 1, 3);
  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name(), "CarNumber3");
  auto* damage = car->get_component_in_children<collisiondetectionscript>();
  ASSERT_NE(damage, nullptr);
  auto put = [&](Vec3 at) {
    car->transform().set_position(at);
    car->get_component<Rigidbody>()->set_velocity(Vec3::zero());
    world.run_seconds(2.2);
  };
  const Vec3 spawn = world->find("Spawn_2_1")->transform().position();
  put(world->find("Checkpoint")->transform().position());
  EXPECT_EQ(damage->limit, 0);
  put(spawn);
  put(world->find("Obstacle")->transform().position());
  EXPECT_EQ(damage->limit, 1);
  put(spawn);
  put(world->find("Obstacle")->transform().position());
  EXPECT_EQ(damage->limit, 2);
  EXPECT_EQ(world.log().error_count(), 0u) << first_error(world.log());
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
