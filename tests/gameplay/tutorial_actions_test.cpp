/*
 * Plays the first level's tutorial by acting as the player would and checks which actions advance
 * it. SetUp builds the run, a floor, a car without player input, nine prompts and the
 * TutorialActions component; reach() then walks to a given prompt through the tutorial's own
 * steps, and the test sets car input or calls fired(). Simulated time has to pass in between,
 * since the step count moves at once while the next prompt appears about a second later.
 */
#include "gameplay/tutorial_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gameplay/mission_ai.h"
#include "gameplay/run_kit.h"
#include "gameplay/tutorial.h"
#include "platform/physics/box_collider.h"
#include "platform/vehicle/car_controller.h"
#include "state/preferences.h"

namespace pitlane {
namespace {

// The first level's tutorial with a car on a floor: each action-teaching prompt completes
// when the player does what it asks, once, and only while it shows.
class TutorialActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only level 1 of mode 1 runs the steps, so both are chosen before the scene is built.
    testing::select_modes(1);
    Preferences::Instance().Level(1);
    world->build([&] {
      testing::add_run(world.rt());
      GameObject& floor = world->create_object("Floor");
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider>().size = {200, 1, 200};
      GameObject& car_object = world->create_object("Car");
      car_object.set_tag("Car");
      car_object.transform().set_position({0, 1, 0});
      car = &car_object.add_component<CarController>();
      car->player_input = false;
      Tutorial& t = world->create_object("Tutorial").add_component<Tutorial>();
      for (int k = 0; k < 9; ++k) {
        t.tutorials.push_back(testing::panel(world.rt(), "Prompt" + std::to_string(k), false));
      }
      world->create_object("MissionAI").add_component<MissionAI>().mission = Mission::Mission1;
      tutorial = &t;
      actions = &t.game_object().add_component<TutorialActions>();
      actions->tutorial = t;
    });
    world.run_seconds(1.0);
  }
  // Lets the tutorial move on to prompt k by the steps' own operations (the buttons).
  void reach(int k) {
    using Step = void (Tutorial::*)();
    // Five steps are listed, so k may be 0 to 5; reach(5) takes them all and stops at the first
    // prompt past the taught actions.
    const Step steps[] = {&Tutorial::CharacterMove, &Tutorial::CharacterRotate, &Tutorial::PickUpCar,
                          &Tutorial::GunAimSet, &Tutorial::ShootFire};
    for (int i = 0; i < k; ++i) {
      (tutorial->*steps[i])();
      world.run_seconds(1.1);
    }
    ASSERT_EQ(tutorial->count, k);
    ASSERT_TRUE(tutorial->tutorials[static_cast<std::size_t>(k)]->active_self());
  }
  // Input stays as last set from frame to frame, so a test has to clear it itself.
  void release() {
    car->set_input(0, 0, 0);
    car->set_handbrake(false);
  }

 public:
  // Public because the ActionCase lambdas are not members of the fixture.
  testing::World world;
  CarController* car = nullptr;
  Tutorial* tutorial = nullptr;
  TutorialActions* actions = nullptr;
};

// The action takes the fixture as an argument because the cases are created before any fixture
// exists.
struct ActionCase {
  const char* name;
  int prompt;
  std::function<void(TutorialActionsTest&)> act;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base.
class EachAction : public TutorialActionsTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(EachAction, CompletesItsPromptOnceWhileItShows) {
  const ActionCase& c = GetParam();
  reach(c.prompt);
  c.act(*this);
  // Driving needs time to cover its distance, while other actions may count at once, so this polls
  // for up to 4 s.
  EXPECT_TRUE(world.run_until([&] { return tutorial->count > c.prompt; }, 4.0)) << "the step was taken";
  EXPECT_EQ(tutorial->count, c.prompt + 1);
  EXPECT_FALSE(tutorial->tutorials[static_cast<std::size_t>(c.prompt)]->active_self());
  // Doing it on and on does not take the next prompt's step.
  c.act(*this);
  // Longer than the wait of about a second, so the next prompt is already showing while the action
  // is still held.
  world.run_seconds(1.5);
  release();
  EXPECT_EQ(tutorial->count, c.prompt + 1);
  EXPECT_TRUE(tutorial->tutorials[static_cast<std::size_t>(c.prompt + 1)]->active_self());
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, EachAction,
    ::testing::Values(ActionCase{"DriveForward", 0, [](TutorialActionsTest& f) { f.car->set_input(1, 0, 0); }},
                      ActionCase{"Steer", 1, [](TutorialActionsTest& f) { f.car->set_input(0, -1, 0); }},
                      ActionCase{"Brake", 2, [](TutorialActionsTest& f) { f.car->set_input(0, 0, 1); }},
                      ActionCase{"Handbrake", 3, [](TutorialActionsTest& f) { f.car->set_handbrake(true); }},
                      ActionCase{"Fire", 4, [](TutorialActionsTest& f) { f.actions->fired(); }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(TutorialActionsTest, DrivingFiveMetresLogsTheFirstStepOnce) {
  car->set_input(1, 0, 0);
  world.run_seconds(0.8);
  EXPECT_EQ(tutorial->count, 0) << "not 5 m yet";
  world.run_seconds(3.0);
  release();
  EXPECT_EQ(tutorial->count, 1);
  EXPECT_EQ(world.log().count("First Click1"), 1u) << "the step is called once, not every frame";
}

TEST_F(TutorialActionsTest, AnActionWhileAnotherPromptShowsDoesNothing) {
  // Prompt 0 (drive) shows: steering, braking, the handbrake and Fire are not its action.
  car->set_input(0, 1, 1);
  car->set_handbrake(true);
  actions->fired();
  world.run_seconds(1.0);
  release();
  EXPECT_EQ(tutorial->count, 0);
  EXPECT_TRUE(tutorial->tutorials[0]->active_self());
}

TEST_F(TutorialActionsTest, InformingPromptsWaitForTheirButton) {
  reach(5);
  car->set_input(1, 1, 0);
  car->set_handbrake(true);
  actions->fired();
  world.run_seconds(2.0);
  release();
  EXPECT_EQ(tutorial->count, 5);
  tutorial->PlayerHealth();
  EXPECT_EQ(tutorial->count, 6) << "the button still works";
}

TEST_F(TutorialActionsTest, TheButtonStillWorksBesideTheAction) {
  // Called with the car at rest, so the step comes from the button alone.
  tutorial->CharacterMove();
  EXPECT_EQ(tutorial->count, 1);
  world.run_seconds(1.1);
  EXPECT_TRUE(tutorial->tutorials[1]->active_self());
}

}  // namespace
}  // namespace pitlane
