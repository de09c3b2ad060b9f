/*
 * Tests when an audio source counts as playing and where in its clip it stands. The fixture adds a
 * source with a one-second silent clip to an object that is already running, and the tests move
 * time forward frame by frame. Play starts or restarts the clip, and its position then follows
 * real time until the clip ends, unless the source loops or is held by its own pause or the global
 * one.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_clip.h"
#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() : holder(world->create_object("MainMenuUI")) {
    world.frame(0.1f);
    // Added at run time, as the menu adds its click source when it loads.
    source = &holder.add_component<AudioSource>();
    source->clip = AudioClip::silence("BtnClickClip", 1.0f, 1000);
  }
  // Short fixed frames keep the positions predictable: the durations used below are whole
  // multiples of 0.05 seconds.
  void run(double seconds) { world.run_seconds(seconds, 0.05f); }

  World world;
  GameObject& holder;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthAndPlayRestartsIt) {
  source->play();
  EXPECT_TRUE(source->is_playing()) << "playing from the call on";
  run(0.6);
  EXPECT_TRUE(source->is_playing());
  EXPECT_NEAR(source->play_position(), 0.6f, 1e-4);
  source->play();  // a click during a playing click starts it over
  EXPECT_EQ(source->play_position(), 0.0f);
  // Without the restart the position would be 1.5 seconds, past the end; with it the position is
  // 0.9, and the next run takes it to 1.05.
  run(0.9);
  EXPECT_TRUE(source->is_playing()) << "would have ended by now without the restart";
  run(0.15);
  EXPECT_FALSE(source->is_playing());
  EXPECT_EQ(source->play_count(), 2);
}

TEST_F(AudioSourceTest, ALoopingSourceKeepsPlayingAndStopEndsIt) {
  source->loop = true;
  source->play();
  run(3.3);
  EXPECT_TRUE(source->is_playing());
  // Three full passes of the one-second clip are taken off the 3.3 seconds, leaving 0.3.
  EXPECT_NEAR(source->play_position(), 0.3f, 1e-3);
  source->stop();
  EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, TheGlobalPauseHoldsSourcesButNotTheTimeScale) {
  struct Case {
    const char* what;
    bool audio_paused;
    float time_scale;
    bool ignores_pause;
    bool playing_after_two_seconds;
  };
  const Case cases[] = {
      {"nothing paused", false, 1.0f, false, false},
      {"audio paused", true, 1.0f, false, true},
      {"time stopped: sound runs on real time", false, 0.0f, false, false},
      {"audio paused, source ignores the pause", true, 1.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source->ignore_listener_pause = c.ignores_pause;
    source->play();
    run(0.5);
    world->set_audio_paused(c.audio_paused);
    world->set_time_scale(c.time_scale);
    // Two seconds is well over the half second left in the clip, so a source still playing
    // afterwards must have been held.
    run(2.0);
    EXPECT_EQ(source->is_playing(), c.playing_after_two_seconds);
    world->set_audio_paused(false);
    world->set_time_scale(1);
    if (c.playing_after_two_seconds) {
      EXPECT_NEAR(source->play_position(), 0.5f, 1e-4) << "held where the pause found it";
      // From 0.5 this reaches 0.95, just short of the end, and the next step goes to 1.05.
      run(0.45);
      EXPECT_TRUE(source->is_playing());
      run(0.1);
      EXPECT_FALSE(source->is_playing()) << "the rest of the clip plays after the pause";
    }
  }
}

TEST_F(AudioSourceTest, WithoutAClipNothingPlaysButThePressCounts) {
  source->clip = nullptr;
  source->play();
  EXPECT_FALSE(source->is_playing());
  EXPECT_EQ(source->play_count(), 1);
  run(0.5);
  EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWithTheObjectAndDeactivationStops) {
  GameObject& other = world->create_object("CoinsSound");
  // The object is hidden before the source is added, so the clip and the flag can be set before
  // the source wakes.
  other.set_active(false);
  auto& coins = other.add_component<AudioSource>();
  coins.clip = AudioClip::tone("coin", 1200.0f, 0.5f);
  coins.play_on_awake = true;
  EXPECT_FALSE(coins.is_playing());
  other.set_active(true);
  EXPECT_TRUE(coins.is_playing());
  other.set_active(false);
  EXPECT_FALSE(coins.is_playing());
}

TEST_F(AudioSourceTest, PauseHoldsOneSourceAndUnpauseResumes) {
  source->play();
  run(0.3);
  source->pause();
  run(2.0);
  // A source paused on its own reports that it is not playing, unlike one held by the global
  // pause.
  EXPECT_FALSE(source->is_playing());
  source->unpause();
  EXPECT_TRUE(source->is_playing());
  EXPECT_NEAR(source->play_position(), 0.3f, 1e-4);
}

}  // namespace
}  // namespace pitlane
