// A whole level run in one scene: the level loads, the briefing is closed, the car drives
// through two checkpoints into the goal through real Bullet contacts, and the level completes.

#include <gtest/gtest.h>

#include "gameplay/collisiondetectionscript.h"
#include "gameplay/endlevel.h"
#include "gameplay/mission_ui.h"
#include "gameplay/newcheckpoint.h"
#include "gameplay/run_kit.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/car_controller.h"
#include "state/keys.h"
#include "state/preferences.h"

namespace pitlane {
namespace {

// Makes a trigger volume 16 wide, 4 high and 2 deep. Centred at height 1.5 it reaches from -0.5 to
// 3.5, so it overlaps the ground surface at 0, and it covers one unit of z on either side of its
// centre.
GameObject& gate(Runtime& rt, Transform& level, const char* name, float z, bool active) {
  GameObject& g = rt.create_object(name, &level);
  g.transform().set_position({0, 1.5f, z});
  g.set_active(active);
  BoxCollider& volume = g.add_component<BoxCollider>();
  volume.is_trigger = true;
  volume.size = {16, 4, 2};
  g.add_component<MinimapMarker>();
  return g;
}

void build_gameplay(Runtime& rt) {
  testing::RunScene run = testing::add_run(rt, 3);
  LevelManager& lm = *run.levels;
  // Ground and gates become children of the first level, so they belong to the level that the
  // manager activates in this run.
  Transform& level = lm.Levels[0]->transform();

  GameObject& ground = rt.create_object("Ground", &level);
  // With a height of 1 and its centre at -0.5, the top surface lies at y = 0. Along z it reaches
  // from -40 to 160, well past the goal at 90.
  ground.transform().set_position({0, -0.5f, 60});
  ground.add_component<BoxCollider>().size = {40, 1, 200};

  // The gates are created from last to first because each checkpoint needs a reference to the one
  // it opens. Only the first starts active; the others wait for their predecessor.
  GameObject& goal = gate(rt, level, "Goal", 90, false);
  goal.add_component<endlevel>();
  GameObject& second = gate(rt, level, "Checkpoint2", 60, false);
  second.add_component<NEWCHECKPOINT>().newcheckpoint = goal;
  GameObject& first = gate(rt, level, "Checkpoint1", 30, true);
  first.add_component<NEWCHECKPOINT>().newcheckpoint = second;

  GameObject& spawn = rt.create_object("Spawn1");
  spawn.transform().set_position({0, 1.2f, 0});
  lm.playerSpawns.emplace_back(spawn);

  GameObject& car = rt.create_object("PlayerCar");
  car.set_tag("Car");
  car.transform().set_position({50, 50, 50});  // the loader puts it on the spawn
  // Player input is off, so the test steers the car through set_input().
  car.add_component<CarController>().player_input = false;
  auto& damage = car.add_component<collisiondetectionscript>();
  GameObject& bar = rt.create_object("HealthBar", &run.pnGamePlay->transform());
  damage.parntimg = bar;
  damage.Filled = rt.create_object("Filled", &bar.transform()).add_component<Image>();
  damage.collision = rt.create_object("Damage", &run.pnGamePlay->transform()).add_component<Text>();
  damage.gamecontroller = run.manager;
  lm.Player = car;
  lm.respawnPlayer = true;

  MissionUI& briefing = rt.create_object("MissionUI").add_component<MissionUI>();
  briefing.panelMission = testing::panel(rt, "panelMission", false);
  briefing.txtMission = rt.create_object("txtMission", &briefing.panelMission->transform()).add_component<Text>();
  briefing.missions = {"Reach the goal", "Level two", "Level three"};
  Button& close = rt.create_object("btnCloseBriefing", &briefing.panelMission->transform()).add_component<Button>();
  // The handler keeps a Ref and tests it before the call, so a press with no MissionUI behind it
  // does nothing.
  close.on_click("btnCloseBriefing()", [ui = Ref<MissionUI>(briefing)] {
    if (ui) ui->btnCloseBriefing();
  });
  Button& next = run.nextButton->add_component<Button>();
  next.on_click("btn_Next()", [gm = run.manager] {
    if (gm) gm->btn_Next();
  });
}

TEST(LevelRun, DrivingThroughTheCheckpointsIntoTheGoalCompletesTheLevel) {
  testing::World world;
  testing::register_exits(world);
  world.scene(scenes::kGamePlay, build_gameplay);
  testing::select_modes(1);
  world.load(scenes::kGamePlay);
  world.frame();

  GameObject& car = *world->find("PlayerCar");
  EXPECT_NEAR(car.transform().position().z, 0.0f, 1e-4f);
  EXPECT_TRUE(world->find_any("L1-1")->active_self());
  EXPECT_TRUE(world.log().contains("level 1"));
  EXPECT_EQ(world->find("txtMission")->get_component<Text>()->text, "Reach the goal");
  // An ASSERT, because the steps below rely on the start being held until the briefing is closed.
  ASSERT_EQ(world->time_scale(), 0.0f);  // the briefing holds the start

  world->find("btnCloseBriefing")->get_component<Button>()->press();
  ASSERT_EQ(world->time_scale(), 1.0f);
  world.run_seconds(1.0);  // settle on the wheels
  // Set once and not changed again: the same input carries the car through both checkpoints and
  // into the goal.
  car.get_component<CarController>()->set_input(1.0f, 0.0f, 0.0f);

  // The reference is taken while the gate is active. Once the car has passed, find() would no
  // longer return it, but its flag and components can still be read through the reference.
  GameObject& first = *world->find("Checkpoint1");
  ASSERT_TRUE(world.run_until([&] { return !first.active_self(); }, 20.0));
  EXPECT_EQ(first.get_component<MinimapMarker>(), nullptr);
  GameObject& second = *world->find("Checkpoint2");
  EXPECT_TRUE(second.active_self());
  // find() skips inactive objects, so null means that the goal is still switched off, not that it
  // was never created.
  EXPECT_EQ(world->find("Goal"), nullptr);

  ASSERT_TRUE(world.run_until([&] { return !second.active_self(); }, 20.0));
  GameObject& goal = *world->find("Goal");
  EXPECT_NE(goal.get_component<MinimapMarker>(), nullptr);

  GameManager& gm = *GameManager::instance();
  ASSERT_TRUE(world.run_until([&] { return gm.isCompleted; }, 20.0));
  EXPECT_FALSE(goal.active_self());
  EXPECT_EQ(goal.get_component<MinimapMarker>(), nullptr);
  // The goal volume spans z 89 to 91. The tolerance of 3 leaves room for the car's length, since
  // its body touches the volume before its origin gets there. The 8 for x is half the gate's
  // width.
  EXPECT_NEAR(car.transform().position().z, 90.0f, 3.0f);
  EXPECT_NEAR(car.transform().position().x, 0.0f, 8.0f);

  EXPECT_EQ(world->time_scale(), 0.0f);
  EXPECT_TRUE(world->find("pnLevelComplete") != nullptr);
  EXPECT_EQ(world->find("pnGamePlay"), nullptr);
  EXPECT_EQ(world.store().get_int(keys::kCoins, 0), 500);
  EXPECT_EQ(Preferences::Instance().LevelUnlock(), 2);
  EXPECT_EQ(world.log().count("Level Complete Fun"), 1u);
  // Mode 1 counts the gates as hits but never ends the run by them.
  auto* damage = car.get_component<collisiondetectionscript>();
  EXPECT_GE(damage->limit, 1);
  EXPECT_FALSE(gm.isOver);
  // A full bar shows that the counted hits did not cost the car anything in this mode.
  EXPECT_EQ(damage->Filled->fill_amount(), 1.0f);

  world.run_seconds(3.0);  // time stands still behind the panel: no second report
  EXPECT_EQ(world.log().count("Level Complete Fun"), 1u);

  world->find("nextButton")->get_component<Button>()->press();
  // The scene change is read after one more frame, not straight after the press.
  world.frame();
  EXPECT_EQ(Preferences::Instance().Level(), 2);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kLoadingScene);
}

}  // namespace
}  // namespace pitlane
