#include "app/desktop/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace pitlane::app {
namespace {

// A clip whose every sample is its index, so the mixed output says where each voice read.
std::shared_ptr<AudioClip> ramp(int samples, int rate) {
  auto clip = std::make_shared<AudioClip>();
  clip->sample_rate = rate;
  for (int i = 0; i < samples; ++i) clip->samples.push_back(static_cast<float>(i) / 1000.0f);
  return clip;
}

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override { mixer_.set_sample_rate(1000); }

  std::vector<float> mix(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
    mixer_.mix(out.data(), frames);
    return out;
  }

  AudioMixer::Voice voice(std::shared_ptr<AudioClip> clip, double position = 0, int play_count = 1) {
    AudioMixer::Voice v;
    v.key = 1;
    v.play_count = play_count;
    v.clip = std::move(clip);
    v.position = position;
    return v;
  }

  AudioMixer mixer_;
};

TEST_F(AudioMixerTest, SilenceWithoutVoicesAndBothChannelsAlike) {
  for (float s : mix(8)) EXPECT_EQ(s, 0.0f);
  mixer_.set_voices({voice(ramp(100, 1000), 0.010)});
  const auto out = mix(4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(i * 2)], (10.0f + static_cast<float>(i)) / 1000.0f);
    EXPECT_EQ(out[static_cast<std::size_t>(i * 2)], out[static_cast<std::size_t>(i * 2 + 1)]);
  }
}

TEST_F(AudioMixerTest, EndsOrLoopsAtTheClipsEndAndHonoursVolumeAndPitch) {
  auto clip = ramp(10, 1000);
  mixer_.set_voices({voice(clip, 0.008)});
  auto out = mix(4);
  EXPECT_GT(out[0], 0.0f);
  EXPECT_GT(out[2], 0.0f);
  EXPECT_EQ(out[4], 0.0f);  // past the end: silent
  EXPECT_EQ(out[6], 0.0f);

  AudioMixer::Voice looped = voice(clip, 0.008);
  looped.key = 3;  // another source
  looped.loop = true;
  mixer_.set_voices({looped});
  out = mix(4);
  EXPECT_GT(out[2], 0.008f);
  EXPECT_LT(out[4], 0.0015f);  // wrapped to the clip's first samples
  EXPECT_LT(out[6], 0.0025f);

  AudioMixer::Voice quiet = voice(clip, 0.005);
  quiet.volume = 0.5f;
  quiet.pitch = 2.0f;
  quiet.key = 2;
  mixer_.set_voices({quiet});
  out = mix(2);
  EXPECT_FLOAT_EQ(out[0], 0.0025f);
  EXPECT_FLOAT_EQ(out[2], 0.0035f);  // two samples on
}

TEST_F(AudioMixerTest, KeepsItsCursorForASmallDriftButRestartsAReplayedSource) {
  auto clip = ramp(1000, 1000);
  mixer_.set_voices({voice(clip, 0.100)});
  (void)mix(50);  // the device has played on to 0.150
  // The game's clock says 0.140: close enough, the device keeps its own place.
  mixer_.set_voices({voice(clip, 0.140)});
  EXPECT_FLOAT_EQ(mix(1)[0], 0.150f);
  // Far off (a seek): follow the game.
  mixer_.set_voices({voice(clip, 0.600)});
  EXPECT_FLOAT_EQ(mix(1)[0], 0.600f);
  // play() again: a new voice from where the game says, even if that is near the old cursor.
  mixer_.set_voices({voice(clip, 0.550, 2)});
  EXPECT_FLOAT_EQ(mix(1)[0], 0.550f);
}

TEST_F(AudioMixerTest, LoudVoicesAreClampedNotWrapped) {
  auto loud = std::make_shared<AudioClip>();
  loud->sample_rate = 1000;
  loud->samples.assign(10, 0.9f);
  AudioMixer::Voice a = voice(loud);
  AudioMixer::Voice b = voice(loud);
  b.key = 2;
  mixer_.set_voices({a, b});
  for (float s : mix(4)) EXPECT_FLOAT_EQ(s, 1.0f);
}

}  // namespace
}  // namespace pitlane::app

#include "platform/audio/audio_source.h"
#include "platform/audio/sound_setting.h"
#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

// The player's sound choice reaches the device: with sound off nothing is mixed, and turning it
// back on plays what the sources are playing right then.
TEST(AudioMixerSoundSetting, SoundOffMixesSilenceAndOnPlaysAgain) {
  testing::World world;
  world.scene("Noise", [](Runtime& rt) {
    auto& s = rt.create_object("Source").add_component<AudioSource>();
    s.clip = AudioClip::tone("beep", 100, 2.0f, 0.5f, 1000);
    s.loop = true;
    s.play_on_awake = true;
  });
  world.load("Noise");
  world.run_frames(3);
  AudioMixer mixer;
  mixer.set_sample_rate(1000);
  auto loudest = [&] {
    std::vector<float> out(200, 0.0f);
    mixer.mix(out.data(), 100);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    return peak;
  };
  for (bool on : {true, false, true}) {
    SoundSetting::set(world->store(), on);
    mixer.sync(world.rt());
    if (on) {
      EXPECT_GT(loudest(), 0.1f);
    } else {
      EXPECT_EQ(loudest(), 0.0f);
    }
  }
}

}  // namespace
}  // namespace pitlane::app
