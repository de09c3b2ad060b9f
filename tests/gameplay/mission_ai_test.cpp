/*
 * Runs one mission kind at a time in a small scene and checks its controls, countdown, kill count
 * and bomb. build() creates the scene, lets customise alter it and runs one frame. A test then
 * calls MissionDone() or lets time pass, and reads the outcome from the run's game manager and the
 * log. Deadlines are mostly checked by stopping just before and just after them. The bomb tests go
 * through build_bomb(), which puts its objects into customise and builds a Mission5 scene.
 */
#include "gameplay/mission_ai.h"

#include <gtest/gtest.h>

#include "gameplay/mission_ui.h"
#include "gameplay/run_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"

namespace pitlane {
namespace {

// Stands in for whatever the scene wires to the "Action" message of the car-special step.
class ActionReceiver : public Component {
 public:
  int actions = 0;
  // Declines every other message by returning false, so the counter reflects exactly the "Action"
  // messages that reach this object.
  bool on_message(std::string_view action) override {
    if (action != "Action") return false;
    ++actions;
    return true;
  }
};

class MissionTest : public ::testing::Test {
 protected:
  // The mission's scene: game manager, the controls a kind hides, a countdown display (hidden
  // as authored) and `soldiers` active soldiers plus one inactive one.
  void build(Mission kind, int soldiers = 0, bool briefing = false) {
    testing::select_modes(1);
    world->build([&] {
      Runtime& rt = world.rt();
      run = testing::add_run(rt);
      // The briefing is optional because it holds time at zero. Without it time runs from the
      // start, and the tests can compare now() with fixed deadlines.
      if (briefing) {
        MissionUI& ui = rt.create_object("MissionUI").add_component<MissionUI>();
        ui.panelMission = testing::panel(rt, "panelMission", false);
        ui.missions = {"Drive"};
      }
      GameObject& display = rt.create_object("TimerDisplay");
      display.set_active(false);
      Text& timer_text = rt.create_object("txtTimer", &display.transform()).add_component<Text>();
      GameObject& car = rt.create_object("CarSpecial");
      receiver = car.add_component<ActionReceiver>();
      // The mission gets only this collider, while the receiver sits on the same object and
      // records what the mission sends there.
      Collider& special = car.add_component<BoxCollider>();
      // The inclusive bound creates one soldier more than asked for, and that last one is
      // inactive. With soldiers = 2, Soldier0 and Soldier1 are active and Soldier2 is not; with 0
      // there is just an inactive Soldier0.
      for (int i = 0; i <= soldiers; ++i) {
        GameObject& s = rt.create_object("Soldier" + std::to_string(i));
        s.set_tag("Soldier");
        s.set_active(i < soldiers);
      }
      MissionAI& m = rt.create_object("MissionAI").add_component<MissionAI>();
      m.mission = kind;
      m.btnWeapon = testing::panel(rt, "btnWeapon", true);
      m.moveJoystick = testing::panel(rt, "moveJoystick", true);
      m.txtTimer = timer_text;
      m.carSpecialCollider = special;
      m.pnBlood = testing::panel(rt, "pnBlood", false);
      // Runs after the mission's own fields are filled and before the first frame, so added
      // objects are there when the mission starts.
      if (customise) customise(rt, m);
      mission = m;
    });
    world.frame();
  }
  // True only for an object that exists and is active, because find() does not return inactive
  // ones.
  [[nodiscard]] bool shown(const char* name) { return world->find(name) != nullptr; }
  [[nodiscard]] const std::string& timer_text() { return mission->txtTimer->text; }
  [[nodiscard]] double now() { return world->time().time; }

  testing::World world;
  testing::RunScene run;
  Ref<MissionAI> mission;
  Ref<ActionReceiver> receiver;
  std::function<void(Runtime&, MissionAI&)> customise;
};

// timer is the starting countdown in seconds. It is 0 for the kinds without one, which are also
// the kinds that leave the display hidden.
struct KindCase {
  Mission kind;
  bool weapon_shown, joystick_shown, countdown_shown;
  std::int32_t timer;
};

// The enum values start at 0, so 1 is added to match the names: Mission1 has the value 0.
inline void PrintTo(const KindCase& c, std::ostream* os) { *os << "Mission" << static_cast<int>(c.kind) + 1; }

class MissionKinds : public MissionTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MissionKinds, StartSetsUpTheKind) {
  const KindCase c = GetParam();
  build(c.kind, 2);
  EXPECT_EQ(shown("btnWeapon"), c.weapon_shown);
  EXPECT_EQ(shown("moveJoystick"), c.joystick_shown);
  EXPECT_EQ(shown("TimerDisplay"), c.countdown_shown);
  EXPECT_EQ(mission->timer, c.timer);
  // Every kind gets two active soldiers here, but only Mission3 and Mission6 count them. The
  // others must keep 0 even though soldiers are present.
  const bool kills = c.kind == Mission::Mission3 || c.kind == Mission::Mission6;
  EXPECT_EQ(mission->enemiesToKill, kills ? 2 : 0);
  EXPECT_EQ(mission->is_invoking("timeClock"), c.timer > 0);
}

INSTANTIATE_TEST_SUITE_P(All, MissionKinds,
                         ::testing::Values(KindCase{Mission::Mission1, true, true, false, 0},
                                           KindCase{Mission::Mission2, false, true, true, 30},
                                           KindCase{Mission::Mission3, true, false, false, 0},
                                           KindCase{Mission::Mission4, true, true, true, 120},
                                           KindCase{Mission::Mission5, false, true, false, 0},
                                           KindCase{Mission::Mission6, true, true, false, 0}),
                         [](const auto& p) { return "Mission" + std::to_string(static_cast<int>(p.param.kind) + 1); });

struct CountdownCase {
  Mission kind;
  std::int32_t seconds;
};

inline void PrintTo(const CountdownCase& c, std::ostream* os) { *os << c.seconds << " s"; }

class MissionCountdown : public MissionTest, public ::testing::WithParamInterface<CountdownCase> {};

// The first tick comes 2 s after the start and the rest follow a second apart. For 30 s, the tick
// at 2 s shows 29, the one at 30 s shows 1 and the one at 31 s shows 0. Each check stops 0.05 s
// before or after a tick, so the result does not depend on the exact frame.
TEST_P(MissionCountdown, FirstTickTwoSecondsInAndGameOverAtZero) {
  const CountdownCase c = GetParam();
  build(c.kind);
  world.run_until([&] { return now() >= 1.95; });
  EXPECT_EQ(mission->timer, c.seconds);
  EXPECT_EQ(timer_text(), std::to_string(c.seconds)) << "the display shows the full time before the first tick";
  world.run_until([&] { return now() >= 2.05; });
  EXPECT_EQ(timer_text(), std::to_string(c.seconds - 1));
  // The tick that reaches 0 comes seconds + 1 after the start.
  world.run_until([&] { return now() >= c.seconds + 0.95; }, 200.0);
  EXPECT_FALSE(run.manager->isOver);
  EXPECT_EQ(timer_text(), "1");
  world.run_until([&] { return now() >= c.seconds + 1.05; });
  EXPECT_TRUE(run.manager->isOver);
  EXPECT_EQ(timer_text(), "0");
  // Game over stops time 2 s later; the ticks before that only repeat the ignored report.
  world.run_seconds(10.0);
  // Zero is reached at seconds + 1. Two more ticks, to -1 and then -2, fit into the 2 s before
  // time stops, and the rest of the 10 s adds none.
  EXPECT_EQ(timer_text(), "-2");
  EXPECT_EQ(world.log().count("Game Over Fun"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Timed, MissionCountdown,
                         ::testing::Values(CountdownCase{Mission::Mission2, 30}, CountdownCase{Mission::Mission4, 120}),
                         [](const auto& p) { return "Mission" + std::to_string(static_cast<int>(p.param.kind) + 1); });

TEST_F(MissionTest, CountdownHoldsWhileTheBriefingHoldsTime) {
  build(Mission::Mission2, 0, /*briefing=*/true);
  EXPECT_EQ(world->time_scale(), 0.0f);
  world.run_seconds(10.0);
  EXPECT_EQ(mission->timer, 30);
  EXPECT_EQ(timer_text(), "30");
  // The delayed car-special step is held along with the countdown, so nothing scheduled runs
  // behind the briefing.
  EXPECT_FALSE(world.log().contains("car special assigning"));
  world->find_object_of_type<MissionUI>()->btnCloseBriefing();
  // Delays count from the moment time starts to run, so the first tick is expected 2 s after
  // closing, regardless of the 10 s spent behind the panel.
  const double closed = now();
  world.run_until([&] { return now() >= closed + 1.95; });
  EXPECT_EQ(mission->timer, 30);
  world.run_until([&] { return now() >= closed + 2.05; });
  EXPECT_EQ(timer_text(), "29");
}

TEST_F(MissionTest, CarSpecialStepSendsActionHalfASecondIn) {
  build(Mission::Mission2);
  world.run_until([&] { return now() >= 0.45; });
  EXPECT_EQ(receiver->actions, 0);
  world.run_until([&] { return now() >= 0.55; });
  EXPECT_EQ(receiver->actions, 1);
  EXPECT_EQ(world.log().count("car special assigning"), 1u);
}

TEST_F(MissionTest, MissionDoneBeforeTheCountdownEndsWinsAndStopsTheClock) {
  build(Mission::Mission4);
  world.run_seconds(10.0);
  mission->MissionDone();
  EXPECT_TRUE(run.manager->isCompleted);
  const std::int32_t left = mission->timer;
  // Longer than the whole 120 s countdown: a clock that kept running would have reached zero and
  // ended the run as lost.
  world.run_seconds(200.0);
  EXPECT_EQ(mission->timer, left);  // time stands still behind the complete panel
  EXPECT_FALSE(run.manager->isOver);
}

// The second call must not report completion again. "Mission DOne" is logged on every call by
// Mission2 but not at all by Mission1 and Mission4, hence the 2 and the 0.
TEST_F(MissionTest, PlainKindsCompleteOnTheFirstMissionDone) {
  for (Mission kind : {Mission::Mission1, Mission::Mission2, Mission::Mission4}) {
    SCOPED_TRACE(static_cast<int>(kind));
    world.restart();
    build(kind);
    mission->MissionDone();
    mission->MissionDone();
    EXPECT_TRUE(run.manager->isCompleted);
    EXPECT_EQ(world.log().count("Level Complete Fun"), 1u);
    EXPECT_EQ(world.log().count("Mission DOne"), kind == Mission::Mission2 ? 2u : 0u);
  }
}

TEST_F(MissionTest, KillMissionsCompleteOnTheLastKill) {
  struct Case {
    Mission kind;
    int soldiers;
  };
  // With three soldiers the first two calls leave the run open and the third completes it. With
  // none the loop below is skipped, and the very first call completes the mission.
  for (const Case c : {Case{Mission::Mission3, 3}, Case{Mission::Mission6, 3}, Case{Mission::Mission6, 0}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " with " + std::to_string(c.soldiers));
    world.restart();
    build(c.kind, c.soldiers);
    EXPECT_EQ(mission->enemiesToKill, c.soldiers);  // the inactive soldier is not counted
    for (int kill = 1; kill < c.soldiers; ++kill) {
      mission->MissionDone();
      EXPECT_FALSE(run.manager->isCompleted) << "kill " << kill;
    }
    EXPECT_FALSE(world.log().contains("Mission DOne"));
    mission->MissionDone();
    EXPECT_TRUE(run.manager->isCompleted);
    EXPECT_EQ(world.log().count("Mission DOne"), 1u);
  }
}

TEST_F(MissionTest, WithoutAGameManagerOutcomesAreLogged) {
  build(Mission::Mission1);
  // Removing the manager after the start leaves the mission with nobody to report to.
  // MissionDone() must then log one warning and return.
  world->destroy_immediate(run.manager->game_object());
  mission->MissionDone();
  EXPECT_EQ(testing::warnings(world.log()), 1u);
}

// --- the bomb --------------------------------------------------------------------------------

class BombTest : public MissionTest {
 protected:
  // player_at is an offset from the placing point at (10, 0, 5), not a world position: {8, 0, 0}
  // puts the player at (18, 0, 5). Each flag leaves out one object, so a test can check how its
  // absence is handled.
  void build_bomb(Vec3 player_at, bool placing_point = true, bool shown_bomb = true, bool player = true) {
    // The parameters are captured by value because the function is stored in a member and outlives
    // this call.
    customise = [=, this](Runtime& rt, MissionAI& m) {
      if (shown_bomb) rt.create_object("_Time_Bomb");
      if (placing_point) {
        GameObject& p = rt.create_object("_bombPlacingPosition");
        p.transform().set_position({10, 0, 5});
        p.transform().set_euler_angles({0, 90, 0});
      }
      if (player) {
        GameObject& pl = rt.create_object("PlayerCharacter");
        pl.set_tag("Player");
        pl.transform().set_position(Vec3{10, 0, 5} + player_at);
      }
      // The builder gives the copy a scale of 3 so that a test can tell whether placing it resets
      // the scale to 1.
      m.timeBomb = {"TimeBombCopy", [](Runtime&, GameObject& root) { root.transform().set_local_scale({3, 3, 3}); }};
      m.explosion = {"ExplosionCopy", {}};
      // Covers the three situations the explosion meets: a piece without a body, a child that
      // already has one with a different drag, and an inactive child.
      GameObject& debris = rt.create_object("Debris");
      debris.transform().set_position({0, 50, 0});
      debris.add_component<BoxCollider>();
      GameObject& crate = rt.create_object("Crate", &debris.transform());
      crate.add_component<BoxCollider>();
      Rigidbody& own = crate.add_component<Rigidbody>();
      own.drag = 0.3f;
      own.is_kinematic = false;
      GameObject& hidden = rt.create_object("HiddenPiece", &debris.transform());
      hidden.set_active(false);
      m.explosionObjects = debris;
    };
    build(Mission::Mission5);
  }
  // Also finds inactive objects, which the checks on hidden things need.
  [[nodiscard]] GameObject* any(const char* name) { return world->find_any(name); }
};

// The bomb is placed at about 0 s, goes off at 15 s and the outcome falls at 19 s, 4 s later. Each
// moment is checked from both sides.
TEST_F(BombTest, PlacesExplodesAndResolvesOnTime) {
  build_bomb({8, 0, 0});
  mission->MissionDone();
  GameObject* bomb = world->find("TimeBombCopy");
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->transform().position(), (Vec3{10, 0, 5}));
  EXPECT_NEAR(bomb->transform().euler_angles().y, 90.0f, 1e-3f);
  EXPECT_EQ(bomb->transform().local_scale(), (Vec3{1, 1, 1}));
  EXPECT_FALSE(any("_Time_Bomb")->active_self());

  world.run_until([&] { return now() >= 14.95; });
  EXPECT_EQ(world->find("ExplosionCopy"), nullptr);
  world.run_until([&] { return now() >= 15.05; });
  ASSERT_NE(world->find("ExplosionCopy"), nullptr);
  EXPECT_EQ(world->find("ExplosionCopy")->transform().position(), (Vec3{10, 0, 5}));
  EXPECT_EQ(world->find("TimeBombCopy"), nullptr);  // the bomb that went off is gone
  for (const char* piece : {"Debris", "Crate"}) {
    SCOPED_TRACE(piece);
    const auto bodies = world->find(piece)->get_components<Rigidbody>();
    // Debris gains a body, while Crate must keep a single one with its drag raised from 0.3 to 1.
    // A second body on Crate would fail here.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->drag, 1.0f);
  }
  EXPECT_EQ(any("HiddenPiece")->get_component<Rigidbody>(), nullptr);
  world.run_seconds(0.5);
  EXPECT_LT(world->find("Debris")->transform().position().y, 50.0f);  // falling under physics

  world.run_until([&] { return now() >= 18.95; });
  EXPECT_FALSE(run.manager->isCompleted || run.manager->isOver);
  world.run_until([&] { return now() >= 19.05; });
  EXPECT_TRUE(run.manager->isCompleted);
}

TEST_F(BombTest, EightUnitsAwayWinsAndSevenPointNineLoses) {
  struct Case {
    Vec3 offset;
    bool survives;
  };
  // Exactly 8 units counts as far enough and 7.9 does not. The case at z = -8 shows that the
  // distance matters, not its axis or sign.
  for (const Case c :
       {Case{{8, 0, 0}, true}, Case{{0, 0, -8}, true}, Case{{7.9f, 0, 0}, false}, Case{{0, 0, 0}, false}}) {
    // At most one component is non-zero in each case, so the sum is enough to label it.
    SCOPED_TRACE(c.offset.x + c.offset.z);
    world.restart();
    build_bomb(c.offset);
    mission->MissionDone();
    // Just past the decision at 19 s.
    world.run_seconds(19.1);
    EXPECT_EQ(run.manager->isCompleted, c.survives);
    EXPECT_EQ(run.manager->isOver, !c.survives);
    // The panel starts hidden and is switched on only by a loss, so it has to be looked up with
    // any().
    EXPECT_EQ(any("pnBlood")->active_self(), !c.survives);
  }
}

TEST_F(BombTest, ASecondMissionDonePlacesNothing) {
  build_bomb({20, 0, 0});
  mission->MissionDone();
  world.run_seconds(3.0);
  // The second call comes while the first bomb is still waiting to go off. The run then continues
  // to 20 s, past the decision, to show that completion is reported once.
  mission->MissionDone();
  int copies = 0;
  for (GameObject* o : world->all_objects()) copies += o->name() == "TimeBombCopy" ? 1 : 0;
  EXPECT_EQ(copies, 1);
  world.run_seconds(17.0);
  EXPECT_EQ(world.log().count("Level Complete Fun"), 1u);
}

TEST_F(BombTest, MissingPlacingPointIsLoggedAndPlacesNothing) {
  build_bomb({20, 0, 0}, /*placing_point=*/false);
  mission->MissionDone();
  // Longer than the full bomb sequence, so neither an explosion nor an outcome is merely late:
  // without a placing point the sequence does not start.
  world.run_seconds(20.0);
  EXPECT_EQ(world->find("TimeBombCopy"), nullptr);
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_FALSE(run.manager->isCompleted || run.manager->isOver);
}

// The shown bomb is only hidden when the copy is placed. Its absence costs a warning, and the
// player 20 units away still wins on time.
TEST_F(BombTest, MissingShownBombIsLoggedAndTheBombStillGoesOff) {
  build_bomb({20, 0, 0}, true, /*shown_bomb=*/false);
  mission->MissionDone();
  world.run_seconds(19.1);
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_TRUE(run.manager->isCompleted);
}

// The distance cannot be judged without a player, so the run must end up neither won nor lost.
TEST_F(BombTest, MissingPlayerIsLoggedAndDecidesNothing) {
  build_bomb({}, true, true, /*player=*/false);
  mission->MissionDone();
  world.run_seconds(19.1);
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_FALSE(run.manager->isCompleted || run.manager->isOver);
}

}  // namespace
}  // namespace pitlane
