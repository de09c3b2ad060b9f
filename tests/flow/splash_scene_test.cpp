/*
 * Loads a splash scene in a test world and checks that the main menu replaces it once, after three
 * seconds of scaled time.
 */
#include "flow/splash_scene.h"

#include <gtest/gtest.h>

#include "scenes/scene_names.h"
#include "support/world.h"

namespace pitlane {
namespace {

class SplashSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scene(scenes::kSplash, [](Runtime& rt) { rt.create_object("Splash").add_component<SplashScene>(); });
    world.scene(scenes::kMainMenu, [](Runtime& rt) { rt.create_object("Menu"); });
    world.load(scenes::kSplash);
  }
  testing::World world;
};

TEST_F(SplashSceneTest, OpensTheMainMenuThreeSecondsAfterLoading) {
  world.run_seconds(2.9);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kSplash);
  // The runs of 2.9 and 0.2 seconds put the three second mark between the two checks.
  world.run_seconds(0.2);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
  EXPECT_EQ(world->scenes().load_count(), 2);
}

TEST_F(SplashSceneTest, WaitCountsScaledTime) {
  world->set_time_scale(0.0f);
  // None of these ten seconds may count, so the wait still needs its full three seconds once the
  // scale is back at 1.
  world.run_seconds(10.0);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kSplash);
  world->set_time_scale(1.0f);
  world.run_seconds(3.1);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
}

TEST_F(SplashSceneTest, LoadsTheMenuOnlyOnce) {
  // Eight seconds is longer than two waits, so a timer that repeated would show up as a third
  // load.
  world.run_seconds(8.0);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
  EXPECT_EQ(world->scenes().load_count(), 2);
}

}  // namespace
}  // namespace pitlane
