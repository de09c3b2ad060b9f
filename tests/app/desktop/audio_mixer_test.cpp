#include "app/desktop/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_settings.h"
#include "platform/audio/synth_source.h"
#include "support/world.h"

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

AudioMixer::SynthVoice synth_voice(std::uintptr_t key, float hz, float gain) {
  AudioMixer::SynthVoice v;
  v.key = key;
  v.patch.frequency = hz;
  v.patch.gain = gain;
  v.patch.harmonics = {1, 0.5f, 0.25f, 0, 0, 0};
  v.patch.glide_seconds = 0.01f;
  return v;
}

TEST_F(AudioMixerTest, SeveralLoudSourcesStayInRangeWithoutBeingSquaredOff) {
  mixer_.set_sample_rate(44100);
  auto tone = AudioClip::tone("tone", 220, 1.0f, 0.9f);
  AudioMixer::Voice a = voice(tone);
  AudioMixer::Voice b = voice(tone);
  b.key = 2;
  b.position = 0.0011;  // not in phase with a
  mixer_.set_voices({a, b});
  mixer_.set_synth_voices({synth_voice(10, 110, 0.6f), synth_voice(11, 330, 0.6f)});
  const int frames = 44100 / 2;
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  mixer_.mix(out.data(), frames);
  int run = 0;
  int longest_run = 0;
  float peak = 0;
  for (std::size_t i = 0; i < out.size(); i += 2) {
    const float s = out[i];
    ASSERT_LE(std::fabs(s), 1.0f);
    if (i < 2 * 44100 / 10) continue;  // the voices coming in, before the sum reached its crest
    peak = std::max(peak, std::fabs(s));
    run = std::fabs(s) > 0.99999f ? run + 1 : 0;  // held flat at full scale
    longest_run = std::max(longest_run, run);
  }
  EXPECT_GT(peak, 0.9f) << "loud, as asked";
  // A clamp would hold the tops of these waves (more than twice full scale together) flat for
  // dozens of samples in a row; the limiter lets a crest touch full scale for a sample or a few
  // (a slow crest a hair above the last one) and turns the wave back.
  EXPECT_LE(longest_run, 6);
}

TEST_F(AudioMixerTest, ASynthVoiceRunsOnAcrossSnapshotsAndFadesWhenItsSourceGoes) {
  mixer_.set_sample_rate(8000);
  mixer_.set_synth_voices({synth_voice(5, 100, 0.5f)});
  std::vector<float> first(1600);  // 800 stereo frames
  mixer_.mix(first.data(), 800);
  mixer_.set_synth_voices({synth_voice(5, 100, 0.5f)});  // the next frame's snapshot
  std::vector<float> second(1600);
  mixer_.mix(second.data(), 800);
  // Continuous: the step across the snapshot is no bigger than steps within a block.
  float largest_step = 0;
  for (std::size_t i = 2; i < first.size(); i += 2) {
    largest_step = std::max(largest_step, std::fabs(first[i] - first[i - 2]));
  }
  EXPECT_LE(std::fabs(second[0] - first[first.size() - 2]), largest_step * 1.05f);
  mixer_.set_synth_voices({});  // its source was destroyed
  std::vector<float> gone(1600);
  mixer_.mix(gone.data(), 800);
  EXPECT_GT(std::fabs(gone[0]) + std::fabs(gone[2]) + std::fabs(gone[4]), 0.0f) << "fades, not cut";
  for (std::size_t i = gone.size() - 100; i < gone.size(); ++i) EXPECT_EQ(gone[i], 0.0f);
}

// The mixer reads the game's sources: a clip source and a synthesized one, both playing.
class MixerOverSources : public ::testing::Test {
 protected:
  void SetUp() override { build(); }

  void build() {
    world->build([&] {
      GameObject& o = world->create_object("Sounds");
      auto& music = o.add_component<AudioSource>();
      music.clip = AudioClip::tone("music", 440, 5.0f, 0.3f);
      music.loop = true;
      music.play_on_awake = true;
      auto& engine = o.add_component<SynthSource>();
      engine.patch.frequency = 80;
      engine.patch.gain = 0.3f;
    });
    world.frame();
  }

  // Peak of the next `seconds` of the mix, as the device would play it after this frame.
  float peak_after_sync(double seconds) {
    mixer.sync(world.rt());
    const int frames = static_cast<int>(seconds * mixer.sample_rate());
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.mix(out.data(), frames);
    float peak = 0;
    for (std::size_t i = out.size() / 2; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
    return peak;
  }

  pitlane::testing::World world;
  AudioMixer mixer;
};

TEST_F(MixerOverSources, TheSoundSwitchMutesTheMixAndHoldsAcrossARestart) {
  EXPECT_TRUE(SoundSettings::sound_on(world.store())) << "on by default";
  EXPECT_GT(peak_after_sync(0.8), 0.1f);
  SoundSettings::set_sound_on(world.store(), false);
  EXPECT_EQ(peak_after_sync(0.8), 0.0f);

  world.restart();  // a fresh process on the same save
  build();
  EXPECT_FALSE(SoundSettings::sound_on(world.store()));
  EXPECT_EQ(peak_after_sync(0.8), 0.0f);
  SoundSettings::set_sound_on(world.store(), true);
  EXPECT_GT(peak_after_sync(0.8), 0.1f);
}

TEST_F(MixerOverSources, TheGlobalPauseSilencesTheSynthUnlessItIgnoresThePause) {
  world->find("Sounds")->get_component<AudioSource>()->stop();
  EXPECT_GT(peak_after_sync(0.8), 0.1f);
  world->set_audio_paused(true);
  EXPECT_EQ(peak_after_sync(0.8), 0.0f);
  world->find("Sounds")->get_component<SynthSource>()->ignore_listener_pause = true;
  EXPECT_GT(peak_after_sync(0.8), 0.1f);
}

}  // namespace
}  // namespace pitlane::app

#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

// The player's sound choice reaches the device: with sound off nothing is mixed, and turning it
// back on plays what the sources are playing right then.
TEST(AudioMixerSoundSwitch, SoundOffMixesNoClipAndOnPlaysAgain) {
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
    SoundSettings::set_sound_on(world->store(), on);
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
