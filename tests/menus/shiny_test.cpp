#include "menus/shiny.h"

#include <gtest/gtest.h>

#include "support/world.h"

namespace pitlane {
namespace {

class ShinyTest : public ::testing::Test {
 protected:
  void load(float offset, float speed, float mindelay, float maxdelay) {
    world.scene("Menu", [=](Runtime& rt) {
      GameObject& button = rt.create_object("Play");
      GameObject& shine = rt.create_object("Shine", &button.transform());
      shine.transform().set_local_position({30, 7, 2});
      auto& s = button.add_component<shiny>();
      s.shine = shine;
      s.offset = offset;
      s.speed = speed;
      s.mindelay = mindelay;
      s.maxdelay = maxdelay;
    });
    world.load("Menu");
  }
  Vec3 shine() { return world->find("Shine")->transform().local_position(); }

  testing::World world;
};

TEST_F(ShinyTest, SweepsToTheOffsetThenRestartsFromItsNegation) {
  load(100, 0.5f, 0.25f, 0.25f);
  world.run_seconds(0.2);
  EXPECT_FLOAT_EQ(shine().x, 30) << "still in the first pause";
  world.run_seconds(0.3);  // t = 0.5: halfway through the first sweep, from the authored x
  EXPECT_NEAR(shine().x, 65, 4);
  world.run_seconds(0.3);  // t = 0.8: first sweep done, back at -offset, second pause
  EXPECT_FLOAT_EQ(shine().x, -100);
  world.run_seconds(0.45);  // t = 1.25: halfway through the second sweep, from -offset
  EXPECT_NEAR(shine().x, 0, 8);
  world.run_seconds(0.35);  // t = 1.6: the third pause
  EXPECT_FLOAT_EQ(shine().x, -100);
  EXPECT_FLOAT_EQ(shine().y, 7);
  EXPECT_FLOAT_EQ(shine().z, 2);
}

TEST_F(ShinyTest, PauseIsDrawnBetweenTheBounds) {
  load(100, 0.1f, 0.2f, 0.6f);
  // The first sweep ends between 0.3 s and 0.7 s after the scene starts.
  world.run_seconds(0.25);
  EXPECT_FLOAT_EQ(shine().x, 30);
  world.run_seconds(0.5);
  EXPECT_FLOAT_EQ(shine().x, -100);
}

TEST_F(ShinyTest, ZeroSpeedAndPauseJumpWithoutSpinning) {
  load(100, 0.0f, 0.0f, 0.0f);
  world.run_frames(20);  // must return: a chain of instant sweeps moves one step a frame
  const float x = shine().x;
  EXPECT_TRUE(x == 100 || x == -100) << x;
}

TEST_F(ShinyTest, CycleEndsWithTheShine) {
  load(100, 0.2f, 0.1f, 0.1f);
  world.run_seconds(0.5);
  world->destroy(*world->find("Shine"));
  world.run_seconds(1.0);
  EXPECT_EQ(world->find("Shine"), nullptr);
  EXPECT_EQ(world.log().error_count(), 0u);
}

}  // namespace
}  // namespace pitlane
