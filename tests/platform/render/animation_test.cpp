/*
 * Checks how an Animation component picks a clip by name, turns elapsed time into clip time under
 * a wrap mode and writes the sampled keys onto its object's transform. The wrap arithmetic is
 * tested alone through the static wrap_time. The rest uses a fixture whose world steps frames,
 * since play starts a clip and the frames after it advance the time. Walk covers 10 units in its
 * one second, so x on the transform shows the clip time directly.
 */
#include "platform/render/animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

TEST(AnimationWrapTest, EachWrapModeMapsElapsedTimeIntoTheClip) {
  struct Case {
    WrapMode mode;
    float elapsed;
    float clip_time;
    bool playing;
  };
  // The clip is 1 s long in these rows. Loop keeps the remainder, so 3.75 gives 0.75. PingPong
  // repeats every 2 s, so 1.25 is on the way back at 2 - 1.25 = 0.75 and 2.5 is going forward
  // again at 0.5. Once falls back to 0 past the end, while ClampForever holds 1.0 and still counts
  // as playing.
  const Case cases[] = {
      {WrapMode::Once, 0.5f, 0.5f, true},           {WrapMode::Once, 1.25f, 0.0f, false},
      {WrapMode::Default, 1.25f, 0.0f, false},      {WrapMode::Loop, 0.5f, 0.5f, true},
      {WrapMode::Loop, 1.25f, 0.25f, true},         {WrapMode::Loop, 3.75f, 0.75f, true},
      {WrapMode::PingPong, 0.5f, 0.5f, true},       {WrapMode::PingPong, 1.25f, 0.75f, true},
      {WrapMode::PingPong, 1.75f, 0.25f, true},     {WrapMode::PingPong, 2.5f, 0.5f, true},
      {WrapMode::ClampForever, 0.5f, 0.5f, true},   {WrapMode::ClampForever, 1.25f, 1.0f, true},
      {WrapMode::ClampForever, 100.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    bool playing = false;
    EXPECT_NEAR(Animation::wrap_time(c.mode, c.elapsed, 1.0f, &playing), c.clip_time, 1e-5)
        << static_cast<int>(c.mode) << " at " << c.elapsed;
    EXPECT_EQ(playing, c.playing) << static_cast<int>(c.mode) << " at " << c.elapsed;
  }
  // Starts true, so the Once call below must write false for the last check to pass.
  bool playing = true;
  EXPECT_EQ(Animation::wrap_time(WrapMode::Loop, 5.0f, 0.0f, &playing), 0.0f) << "an empty clip never divides by 0";
  EXPECT_TRUE(playing);
  EXPECT_EQ(Animation::wrap_time(WrapMode::Once, 5.0f, 0.0f, &playing), 0.0f);
  EXPECT_FALSE(playing);
}

class AnimationTest : public ::testing::Test {
 protected:
  // world is declared before anim, so it is already built when this initialiser creates the object
  // whose component anim refers to.
  AnimationTest() : anim(world->create_object("PlayerFollower").add_component<Animation>()) {
    AnimationClip walk{"Walk", 1.0f, WrapMode::Default, {{0, {0, 0, 0}}, {1, {10, 0, 0}}}, {}};
    anim.add_clip(walk);
    AnimationClip idle{"Idle", 2.0f, WrapMode::Loop, {}, {{0, {0, 0, 0}}, {2, {0, 90, 0}}}};
    anim.add_clip(idle);
    world.frame(0);
  }
  float x() const { return anim.transform().local_position().x; }
  void run(double seconds) { world.run_seconds(seconds, 0.05f); }

  World world;
  Animation& anim;
};

TEST_F(AnimationTest, APlaySamplesTheClipOntoTheTransformInScaledTime) {
  anim.wrap_mode = WrapMode::Loop;
  ASSERT_TRUE(anim.play("Walk"));
  run(0.25);
  EXPECT_NEAR(x(), 2.5f, 1e-3);
  world->set_time_scale(0);
  run(1.0);
  EXPECT_NEAR(x(), 2.5f, 1e-3) << "stands still while time is stopped";
  world->set_time_scale(1);
  // Elapsed time is now 1.25 s, which wraps to 0.25 s and so to x = 2.5 again.
  run(1.0);
  EXPECT_NEAR(x(), 2.5f, 1e-3) << "a loop comes round to the same place";
  EXPECT_TRUE(anim.is_playing("Walk"));
}

TEST_F(AnimationTest, AOncePlayEndsAndRewindsAndPlayingAgainStartsOver) {
  anim.wrap_mode = WrapMode::Once;
  anim.play("Walk");
  run(0.95);
  EXPECT_TRUE(anim.is_playing("Walk"));
  // 1.05 s in total passes the 1 s length, so the clip time falls back to 0 and x returns to the
  // first key.
  run(0.1);
  EXPECT_FALSE(anim.is_playing());
  EXPECT_EQ(x(), 0.0f);
  anim.play("Walk");
  run(0.5);
  EXPECT_NEAR(x(), 5.0f, 1e-3);
}

TEST_F(AnimationTest, PlayingTheClipThatIsPlayingCarriesOn) {
  // The follower calls play every physics step; the walk must not stick on its first frame.
  anim.wrap_mode = WrapMode::Once;
  anim.play("Walk");
  for (int i = 0; i < 10; ++i) {
    world.frame(0.05f);
    anim.play("Walk");
  }
  EXPECT_NEAR(anim.time(), 0.5f, 1e-4);
  anim.play("Idle");
  EXPECT_EQ(anim.time(), 0.0f) << "another clip starts from its beginning";
  EXPECT_EQ(anim.playing_name(), "Idle");
}

TEST_F(AnimationTest, TheComponentsWrapModeWinsOverTheClipsThenTheClipsThenOnce) {
  struct Case {
    WrapMode component;
    const char* clip;
    WrapMode expected;
  };
  const Case cases[] = {
      {WrapMode::Once, "Idle", WrapMode::Once},
      {WrapMode::Default, "Idle", WrapMode::Loop},
      {WrapMode::Default, "Walk", WrapMode::Once},
      {WrapMode::PingPong, "Walk", WrapMode::PingPong},
      {WrapMode::ClampForever, "Idle", WrapMode::ClampForever},
  };
  for (const Case& c : cases) {
    // Playing the clip that is already playing carries on, and Idle comes up in two rows running,
    // so each row needs a stop to get a fresh play.
    anim.stop();
    anim.wrap_mode = c.component;
    anim.play(c.clip);
    EXPECT_EQ(anim.playing_wrap_mode(), c.expected) << c.clip << " with " << static_cast<int>(c.component);
  }
}

TEST_F(AnimationTest, TheDefaultClipPlaysByItselfAndUnknownNamesDoNothing) {
  EXPECT_FALSE(anim.play("Run"));
  EXPECT_FALSE(anim.is_playing());
  EXPECT_FALSE(anim.play()) << "no default clip";

  GameObject& other = world->create_object("Bike");
  auto& auto_anim = other.add_component<Animation>();
  auto_anim.clip = std::make_shared<const AnimationClip>(AnimationClip{"Spin", 1.0f, WrapMode::Loop, {}, {}});
  world.frame(0.05f);
  EXPECT_TRUE(auto_anim.is_playing("Spin")) << "plays its clip when it starts";
  EXPECT_EQ(auto_anim.clip_count(), 1u);

  // play() without a name uses this field. Its clip joins the list under its own name, so this 4 s
  // Walk takes the place of the fixture's 1 s one and the count stays at 2.
  anim.clip = std::make_shared<const AnimationClip>(AnimationClip{"Walk", 4.0f, WrapMode::Once, {}, {}});
  EXPECT_TRUE(anim.play());
  EXPECT_EQ(anim.get_clip("Walk")->length, 4.0f) << "a clip of the same name is replaced";
  EXPECT_EQ(anim.clip_count(), 2u);
}

TEST_F(AnimationTest, RotationKeysTurnTheObject) {
  anim.play("Idle");
  // One second is half of Idle's 2 s, so y is halfway from 0 to 90.
  run(1.0);
  EXPECT_NEAR(anim.transform().local_euler_angles().y, 45.0f, 1e-2);
  EXPECT_EQ(x(), 0.0f) << "a clip without position keys leaves the position alone";
}

}  // namespace
}  // namespace pitlane
