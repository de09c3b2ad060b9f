/*
 * Takes the tutorial through its nine steps by calling the step methods directly and watches the
 * count, the visible prompts, the log and the mission's completion. build() makes the scene and
 * runs a frame, step() maps a number to its method, and shown() lists the active prompts. A step
 * raises the count and hides its prompt at once, and the next prompt follows a second later, so
 * the tests step time to either side of that second.
 */
#include "gameplay/tutorial.h"

#include <gtest/gtest.h>

#include "gameplay/mission_ai.h"
#include "gameplay/run_kit.h"
#include "state/preferences.h"

namespace pitlane {
namespace {

class TutorialTest : public ::testing::Test {
 protected:
  // Called by each test rather than from SetUp, so that a test can first set the level or leave
  // the mission out.
  void build(bool with_mission = true) {
    testing::select_modes(1);
    world->build([&] {
      run = testing::add_run(world.rt());
      Tutorial& t = world->create_object("Tutorial").add_component<Tutorial>();
      for (int k = 0; k < 9; ++k)
        t.tutorials.push_back(testing::panel(world.rt(), "Prompt" + std::to_string(k), false));
      if (with_mission) world->create_object("MissionAI").add_component<MissionAI>().mission = Mission::Mission1;
      tutorial = t;
    });
    world.frame();
  }
  // Indices of the prompts shown now.
  [[nodiscard]] std::vector<int> shown() {
    std::vector<int> out;
    for (int k = 0; k < 9; ++k) {
      if (tutorial->tutorials[static_cast<std::size_t>(k)]->active_self()) out.push_back(k);
    }
    return out;
  }
  // The step operations as the scene binds them, by step number.
  void step(int k) {
    Tutorial& t = *tutorial;
    switch (k) {
      case 0:
        t.CharacterMove();
        break;
      case 1:
        t.CharacterRotate();
        break;
      case 2:
        t.PickUpCar();
        break;
      case 3:
        t.GunAimSet();
        break;
      case 4:
        t.ShootFire();
        break;
      case 5:
        t.PlayerHealth();
        break;
      case 6:
        t.MissionHelp();
        break;
      case 7:
        t.MissionKey();
        break;
      case 8:
        t.Radar();
        break;
      default:
        // FAIL() returns from the function, which works only where the return type is void.
        FAIL() << "no step " << k;
    }
  }

  testing::World world;
  testing::RunScene run;
  Ref<Tutorial> tutorial;
};

TEST_F(TutorialTest, NineStepsInOrderLeadToTheMissionDone) {
  build();
  EXPECT_EQ(tutorial->count, 0);
  EXPECT_EQ(shown(), std::vector<int>{0});
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    step(k);
    EXPECT_EQ(tutorial->count, k + 1);
    EXPECT_TRUE(shown().empty());
    // 0.95 s is just short of the one-second wait, and the further 0.1 s takes it to 1.05 s, just
    // past it.
    world.run_seconds(0.95);
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(run.manager->isCompleted);
    world.run_seconds(0.1);
    // After the ninth step, k = 8, there is no prompt left to show and the mission completes
    // instead.
    EXPECT_EQ(shown(), k < 8 ? std::vector<int>{k + 1} : std::vector<int>{});
  }
  EXPECT_TRUE(run.manager->isCompleted);
  EXPECT_EQ(world.log().count("First Click1"), 1u);
}

TEST_F(TutorialTest, StepsOutOfOrderChangeNothing) {
  build();
  for (int k : {1, 8, 4}) step(k);
  world.run_seconds(2.0);
  EXPECT_EQ(tutorial->count, 0);
  EXPECT_EQ(shown(), std::vector<int>{0});
  step(0);
  step(0);  // a repeat of the done step
  step(2);  // one ahead
  world.run_seconds(1.1);
  EXPECT_EQ(tutorial->count, 1);
  EXPECT_EQ(shown(), std::vector<int>{1});
  EXPECT_EQ(world.log().count("First Click1"), 2u);  // logged on every call, before the test
}

TEST_F(TutorialTest, OnlyLevelOneOfModeOneRunsTheSteps) {
  Preferences::Instance().Level(2);
  build();
  EXPECT_EQ(shown(), std::vector<int>{0});  // the first prompt shows on any level
  step(0);
  world.run_seconds(1.1);
  EXPECT_EQ(tutorial->count, 0);
  EXPECT_EQ(shown(), std::vector<int>{0});
  EXPECT_TRUE(world.log().contains("First Click2"));
}

TEST_F(TutorialTest, AStepDuringTheWaitIsAcceptedAndItsPromptMayShowTwice) {
  build();
  step(0);
  world.run_seconds(0.5);
  step(1);  // prompt 1 is not shown yet, but the step is current
  EXPECT_EQ(tutorial->count, 2);
  // Step 0 was taken at 0 s and step 1 at 0.5 s, so their waits end at 1.0 s and 1.5 s. At 1.05 s
  // the count is already 2, and the prompt shown follows the count, not the step that began the
  // wait.
  world.run_seconds(0.55);  // the first wait ends: prompt 2 (the current one) shows
  EXPECT_EQ(shown(), std::vector<int>{2});
  world.run_seconds(0.5);  // the second wait ends: prompt 2 again
  EXPECT_EQ(shown(), std::vector<int>{2});
}

TEST_F(TutorialTest, FinishingWithoutAMissionIsLogged) {
  build(/*with_mission=*/false);
  for (int k = 0; k < 9; ++k) {
    step(k);
    world.run_seconds(1.05);
  }
  EXPECT_EQ(tutorial->count, 9);
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_FALSE(run.manager->isCompleted);
}

}  // namespace
}  // namespace pitlane
