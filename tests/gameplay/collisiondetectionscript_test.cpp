/*
 * Checks how trigger contacts on the player's car turn into a hit count, a shrinking health bar, a
 * label and finally a game over. The fixture builds a run scene with a bar, a label, a car and a
 * wall, and injects contacts straight into the physics world. A counted hit disarms the script for
 * two seconds of game time, so tests that need several hits wait slightly longer between them. The
 * selected mode decides whether the hits have any effect beyond the count.
 */
#include "gameplay/collisiondetectionscript.h"

#include <gtest/gtest.h>

#include "gameplay/run_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pitlane {
namespace {

using testing::select_modes;

class DamageTest : public ::testing::Test {
 protected:
  // The mode is selected before the scene is built, and one frame runs at the end, so tests begin
  // after the script's start step; the label then reads " 0/5" and no longer "authored".
  void start(int modes, float authored_fill = 1.0f, bool bar_shown = true) {
    select_modes(modes);
    world->build([&] {
      run = testing::add_run(world.rt());
      Runtime& rt = world.rt();
      GameObject& bar_parent = rt.create_object("HealthBar");
      bar_parent.set_active(bar_shown);
      Image& bar = rt.create_object("Filled", &bar_parent.transform()).add_component<Image>();
      bar.type = ImageType::Filled;
      bar.set_fill_amount(authored_fill);
      Text& label = rt.create_object("Damage").add_component<Text>();
      label.text = "authored";

      GameObject& car = rt.create_object("Car");
      car.set_tag("Car");
      car_collider = car.add_component<SphereCollider>();
      damage = car.add_component<collisiondetectionscript>();
      damage->collision = label;
      damage->parntimg = bar_parent;
      damage->Filled = bar;
      damage->gamecontroller = run.manager;

      GameObject& wall = rt.create_object("Wall");
      wall.set_tag("Wall");
      wall_collider = wall.add_component<BoxCollider>();
      wall_collider->is_trigger = true;
    });
    world.frame();
  }

  // No object has to move for a contact, and the handler runs inside this call. The bar and label
  // are checked only after another frame.
  void hit(const Ref<Collider>& other) { world->service<PhysicsWorld>().inject_trigger_enter(*other, *car_collider); }
  void hit() { hit(wall_collider); }
  [[nodiscard]] float fill() { return damage->Filled->fill_amount(); }
  [[nodiscard]] const std::string& label() { return damage->collision->text; }
  [[nodiscard]] int vibrations() { return world->app().vibration_count(); }
  [[nodiscard]] bool over_panel() { return run.pnGameOver->active_self(); }

  testing::World world;
  testing::RunScene run;
  Ref<collisiondetectionscript> damage;
  Ref<Collider> car_collider;
  Ref<Collider> wall_collider;
};

TEST_F(DamageTest, SixHitsTwoSecondsApartDrainTheBarAndEndTheRunThreeQuartersOfASecondLater) {
  start(2);
  EXPECT_EQ(label(), " 0/5");
  EXPECT_TRUE(damage->parntimg->active_self());
  // The bar does not shrink evenly: the first five hits take 0.15, 0.10, 0.15, 0.20 and 0.20, and
  // the sixth takes the last 0.20.
  const float expected[] = {0.85f, 0.75f, 0.6f, 0.4f, 0.2f};
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    hit();
    world.frame();
    EXPECT_EQ(damage->limit, n);
    EXPECT_EQ(fill(), expected[n - 1]);
    EXPECT_EQ(label(), " 0/5");  // the label keeps its start text until the sixth hit
    // Must exceed the two-second rearm time, or the next hit would vibrate without being counted.
    world.run_seconds(2.05);
  }
  EXPECT_FALSE(over_panel());
  hit();
  const double seen = world->time().time;  // game time as the frame that first sees 6 begins
  world.frame();
  EXPECT_EQ(fill(), 0.0f);
  EXPECT_EQ(label(), ": 6/5");
  // Stops between 1.5 and 0.5 frames short of the 0.75 s mark, where the panel must still be
  // hidden; the two frames that follow are then sure to cross it.
  world.run_until([&] { return world->time().time >= seen + 0.75 - 1.5 * testing::World::kFrame; });
  EXPECT_FALSE(over_panel());
  EXPECT_FALSE(world->audio_paused());
  world.run_frames(2);
  EXPECT_TRUE(over_panel());
  EXPECT_TRUE(world->audio_paused());
  EXPECT_EQ(world.log().count("Game Over Fun"), 1u);
  EXPECT_EQ(vibrations(), 6);
}

TEST_F(DamageTest, ContactsWithinTheRearmTimeCountOnceButAllVibrate) {
  start(2);
  hit();
  world.run_seconds(1.0);
  hit();
  world.frame();
  EXPECT_EQ(damage->limit, 1);
  EXPECT_EQ(vibrations(), 2);
  EXPECT_EQ(fill(), 0.85f);
  world.run_seconds(1.05);  // 2 s after the first hit: armed again
  hit();
  world.frame();
  EXPECT_EQ(damage->limit, 2);
  EXPECT_EQ(vibrations(), 3);
}

TEST_F(DamageTest, RearmCountsScaledTime) {
  start(2);
  hit();
  world->set_time_scale(0.0f);
  // Five seconds at scale zero bring the rearm no closer, so the full two seconds are still to run
  // once time moves again.
  world.run_seconds(5.0);
  EXPECT_FALSE(damage->delay);
  world->set_time_scale(1.0f);
  world.run_seconds(2.05);
  EXPECT_TRUE(damage->delay);
}

TEST_F(DamageTest, OwnVehiclesAndThePlayerNeitherCountNorVibrateButLog) {
  start(2);
  for (const char* tag : {"Player", "Car", "TrafficCar"}) {
    SCOPED_TRACE(tag);
    const auto logged = world.log().count("enter");
    // The same wall is given each tag in turn, so the tag alone decides that the contact is
    // ignored.
    wall_collider->game_object().set_tag(tag);
    hit();
    EXPECT_EQ(world.log().count("enter"), logged + 1);
  }
  EXPECT_EQ(damage->limit, 0);
  // Still armed, so an ignored contact does not start the rearm wait and cannot mask a real hit
  // that follows.
  EXPECT_TRUE(damage->delay);
  EXPECT_EQ(vibrations(), 0);
}

// One row of expectations for a mode in which hits never end the run. Mode 1 hides the bar's
// parent and leaves the fill at 1.0, while mode 3 leaves both as authored.
struct ModeCase {
  int mode;
  bool parent_shown;  // after start, from an authored visible parent
  float fill;         // after the hits, from an authored fill of 0.5
};

inline void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class DamageModes : public DamageTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DamageModes, OnlyModeTwoTurnsHitsIntoGameOver) {
  const ModeCase c = GetParam();
  start(c.mode, 0.5f, true);
  EXPECT_EQ(damage->parntimg->active_self(), c.parent_shown);
  // Eight counted hits go past the six that are fatal in mode 2, so a game over would show if
  // these modes allowed one.
  for (int n = 0; n < 8; ++n) {
    hit();
    world.run_seconds(2.05);
  }
  EXPECT_EQ(damage->limit, 8);
  EXPECT_EQ(fill(), c.fill);
  EXPECT_EQ(label(), " 0/5");
  EXPECT_FALSE(run.manager->isOver);
  EXPECT_FALSE(over_panel());
  EXPECT_FALSE(world->audio_paused());
}

// The name generator keeps to letters and digits, as GoogleTest requires of parameterized test
// names.
INSTANTIATE_TEST_SUITE_P(HitsOnly, DamageModes, ::testing::Values(ModeCase{1, false, 1.0f}, ModeCase{3, true, 0.5f}),
                         [](const auto& p) { return "Mode" + std::to_string(p.param.mode); });

TEST_F(DamageTest, ModeThreeLeavesAHiddenBarParentHidden) {
  start(3, 1.0f, false);
  EXPECT_FALSE(damage->parntimg->active_self());
}

TEST_F(DamageTest, OnlyTheFirstDelayedGameOverStartsWhileTheCountStaysSix) {
  start(2);
  // The count stays at six after the loop, so every later update sees the fatal number again and
  // must not report a second game over.
  for (int n = 0; n < 6; ++n) {
    hit();
    world.run_seconds(2.05);
  }
  ASSERT_TRUE(run.manager->isOver);
  // 2 s after the report the game-over routine stops time; nothing restarts it afterwards.
  world.run_seconds(3.0);
  // The sixth hit leads to the panel after 0.75 s and to stopped time 2 s later, 2.75 s in all; by
  // now about 5 s have passed.
  EXPECT_EQ(world->time_scale(), 0.0f);
  world.run_seconds(3.0);
  EXPECT_EQ(world->time_scale(), 0.0f);
  EXPECT_EQ(world->scheduler().live_routines(), 0u);
  EXPECT_EQ(world.log().count("Game Over Fun"), 1u);
}

TEST_F(DamageTest, ASeventhHitBehindTheGameOverPanelLeavesBarAndLabelAlone) {
  start(2);
  for (int n = 0; n < 6; ++n) {
    hit();
    world.run_seconds(2.05);
  }
  // About 2.05 s after the sixth hit, the script is armed again but time stops only at 2.75 s, so
  // a seventh hit can still be counted in this gap.
  ASSERT_GT(world->time_scale(), 0.0f);  // time still runs behind the panel
  hit();
  world.frame();
  EXPECT_EQ(damage->limit, 7);
  EXPECT_EQ(fill(), 0.0f);
  EXPECT_EQ(label(), ": 6/5");
}

TEST_F(DamageTest, MissingGameControllerIsLoggedAndTheRunGoesOn) {
  start(2);
  damage->gamecontroller = nullptr;
  for (int n = 0; n < 6; ++n) {
    hit();
    world.run_seconds(2.05);
  }
  world.run_seconds(1.0);
  // More than 3 s after the sixth hit the delayed report has long been due; the missing controller
  // is logged once, not on each frame that sees the count at six.
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_FALSE(run.manager->isOver);
}

}  // namespace
}  // namespace pitlane
