/*
 * Runs the loading scene in a test world and checks how its bar fills and when the level opens.
 * SetUp registers a loading scene with a filled Image wired to LoadingScene, and a GamePlay scene
 * that only marks arrival. Each test loads the first, advances physics steps or frames, and reads
 * the fill amount or the active scene. The bar gains about 0.01 per physics step, and the level
 * opens once the fill reaches 1.
 */
#include "flow/loading_scene.h"

#include <gtest/gtest.h>

#include "platform/ads/ads_manager.h"
#include "platform/ui/image.h"
#include "scenes/scene_names.h"
#include "support/world.h"

namespace pitlane {
namespace {

class LoadingSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this and reads initial_fill when the scene is built, so a test has to
    // set the fill before it calls load.
    world.scene(scenes::kLoadingScene, [this](Runtime& rt) {
      GameObject& bar = rt.create_object("Loading");
      auto& image = bar.add_component<Image>();
      image.type = ImageType::Filled;
      image.set_fill_amount(initial_fill);
      rt.create_object("LoadingScene").add_component<LoadingScene>().loading = image;
    });
    world.scene(scenes::kGamePlay, [](Runtime& rt) { rt.create_object("Level"); });
  }

  [[nodiscard]] bool in_gameplay() { return world->scenes().active_scene() == scenes::kGamePlay; }
  [[nodiscard]] float fill() { return world->find("Loading")->get_component<Image>()->fill_amount(); }

  testing::World world;
  float initial_fill = 0.0f;
};

TEST_F(LoadingSceneTest, EmptyBarIsFullOnTheHundredAndFirstPhysicsStep) {
  world.load(scenes::kLoadingScene);
  world.run_fixed_steps(100);
  EXPECT_FALSE(in_gameplay());
  // The float sum just below 1: a tolerance would have ended the wait here.
  EXPECT_EQ(fill(), 0.99999934f);
  EXPECT_LT(fill(), 1.0f);
  // A hundred float additions of 0.01 end just short of 1, so one more step is needed to reach it.
  world.run_fixed_steps(1);
  EXPECT_TRUE(in_gameplay());
  // The loading scene and the level make two loads; a third would mean that the level was opened
  // again.
  EXPECT_EQ(world->scenes().load_count(), 2);
}

TEST_F(LoadingSceneTest, StepsAreCountedNotFrames) {
  // Frames of a third of a step: the bar still needs 101 physics steps.
  world.load(scenes::kLoadingScene);
  const float dt = world->time().fixed_delta_time / 3.0f;
  const auto steps_at_load = world->time().fixed_step_count;
  // At three frames per step, 101 steps take about 303 frames; a bar filled per frame would be
  // done after about a third of the steps.
  ASSERT_TRUE(world.run_until([&] { return in_gameplay(); }, 10.0, dt));
  EXPECT_EQ(world->time().fixed_step_count - steps_at_load, 101);
}

TEST_F(LoadingSceneTest, AuthoredFullBarLoadsOnTheFirstStep) {
  initial_fill = 1.0f;
  world.load(scenes::kLoadingScene);
  world.run_fixed_steps(1);
  EXPECT_TRUE(in_gameplay());
}

TEST_F(LoadingSceneTest, ArrivingWithTimeStoppedStillFillsTheBar) {
  world->set_time_scale(0.0f);  // as a finished level leaves it
  world.load(scenes::kLoadingScene);
  world.run_fixed_steps(101);
  EXPECT_TRUE(in_gameplay());
  EXPECT_EQ(world->time_scale(), 1.0f);
}

TEST_F(LoadingSceneTest, EachVisitStartsFromTheAuthoredFill) {
  initial_fill = 0.5f;
  world.load(scenes::kLoadingScene);
  // Thirty steps bring the bar to about 0.8. The second load has to put it back to 0.5, so that
  // one step gives 0.51 and not 0.81.
  world.run_fixed_steps(30);
  world.load(scenes::kLoadingScene);
  world.run_fixed_steps(1);
  EXPECT_FLOAT_EQ(fill(), 0.51f);
}

TEST_F(LoadingSceneTest, ShowsTheBannerAtTheTop) {
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  // Starts with the other position and another type, so the values checked below can only come
  // from the loading scene.
  ads.show_banner(BannerPosition::Bottom, BannerType::Smart);
  world.load(scenes::kLoadingScene);
  world.frame();
  EXPECT_TRUE(ads.banner_visible());
  EXPECT_EQ(ads.banner_position(), BannerPosition::Top);
  EXPECT_EQ(ads.banner_type(), BannerType::Standard);
}

TEST_F(LoadingSceneTest, WithoutABarTheLevelStillLoads) {
  // The loading reference stays unset here, which the fixture's own scene can't show because it
  // always wires a bar.
  world.scene("Bare", [](Runtime& rt) { rt.create_object("LoadingScene").add_component<LoadingScene>(); });
  world.load("Bare");
  world.run_fixed_steps(1);
  EXPECT_TRUE(in_gameplay());
  EXPECT_TRUE(world.log().contains("LoadingScene: no loading bar is set; going on to the level at once"));
}

}  // namespace
}  // namespace pitlane
