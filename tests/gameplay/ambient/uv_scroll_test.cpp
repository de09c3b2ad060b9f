/*
 * Checks that the texture offset of a scrolling road follows scaled game time and not the number
 * of frames. The fixture loads a scene with one scrolling object and one plain object, and the
 * tests advance time and read the offset back from the renderer's material.
 */
#include "gameplay/ambient/uv_scroll.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "platform/render/renderer.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

class Scroll : public ::testing::Test {
 protected:
  Scroll() {
    world.scene("Road", [](Runtime& rt) {
      GameObject& road = rt.create_object("Road");
      road.add_component<Renderer>();
      auto& scroll = road.add_component<UvScroll>();
      scroll.scrollSpeed_u = 0.5f;
      scroll.scrollSpeed_v = -2.0f;
      GameObject& other = rt.create_object("OtherRoad");
      other.add_component<Renderer>();
    });
    world.load("Road");
  }
  Vec2 offset() { return world->find("Road")->get_component<Renderer>()->material.main_texture_offset; }
  World world;
};

TEST_F(Scroll, OffsetFollowsScaledTimeSinceStart) {
  world.frame(0.1f);
  world.frame(0.37f);
  world.frame(0.01f);  // the update of this frame sees this frame's time
  // The steps add up to about 0.48 s, so the offset must be near (-0.24, 0.96): minus speed times
  // time on each axis, which is why the negative v speed gives a positive offset.
  const double t = static_cast<double>(0.1f) + static_cast<double>(0.37f) + static_cast<double>(0.01f);
  EXPECT_NEAR(offset().x, static_cast<float>(-t * 0.5), 1e-6f);
  EXPECT_NEAR(offset().y, static_cast<float>(t * 2.0), 1e-6f);
  EXPECT_EQ(world->find("OtherRoad")->get_component<Renderer>()->material.main_texture_offset, Vec2(0, 0))
      << "each renderer owns its material";
}

TEST_F(Scroll, StandsStillAtTimeScaleZero) {
  world.run_seconds(1.0);
  world->set_time_scale(0);
  world.frame();
  const Vec2 held = offset();
  world.run_seconds(2.0);
  EXPECT_EQ(offset(), held);

  world->set_time_scale(0.5f);  // and carries on from game time, not from frames seen
  world.run_seconds(1.0);
  world.frame();
  // About 1 s at full speed plus 1 s at half speed puts u near -0.75; the 2 s at scale zero add
  // nothing.
  const auto t = static_cast<float>(world->time().time);
  EXPECT_NEAR(offset().x, -t * 0.5f, 1e-4f);
  EXPECT_GT(-offset().x, -held.x);
}

}  // namespace
}  // namespace pitlane
