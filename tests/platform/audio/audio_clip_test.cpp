/*
 * Checks the generated audio clips, a tone and a silence, by looking at their samples directly.
 * Length in samples, peak level and faded ends are tested, along with how unusable lengths and
 * sample rates are replaced.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pitlane {
namespace {

TEST(AudioClipTest, ATonesLengthAndLevelAreWhatWasAskedFor) {
  const auto clip = AudioClip::tone("click", 880.0f, 0.25f, 0.5f, 8000);
  EXPECT_EQ(clip->name, "click");
  // A quarter of a second at 8000 samples per second makes 2000 samples.
  EXPECT_EQ(clip->samples.size(), 2000u);
  EXPECT_FLOAT_EQ(clip->length_seconds(), 0.25f);
  float peak = 0;
  for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, 0.5f);
  // At about nine samples per wave the samples can miss the exact crest, so the peak may fall
  // slightly short of 0.5.
  EXPECT_GT(peak, 0.45f) << "a tone, not silence";
  EXPECT_EQ(clip->samples.front(), 0.0f) << "fades in, so it does not click";
  EXPECT_NEAR(clip->samples.back(), 0.0f, 1e-6f);
}

TEST(AudioClipTest, SilenceAndBadLengthsGiveSafeClips) {
  struct Case {
    float seconds;
    int sample_rate;
    std::size_t samples;
  };
  // Zero, negative and NaN lengths give an empty clip, while a sample rate of zero is replaced by
  // 44100.
  const Case cases[] = {{1.0f, 100, 100}, {0.0f, 100, 0}, {-3.0f, 100, 0}, {NAN, 100, 0}, {1.0f, 0, 44100}};
  for (const Case& c : cases) {
    const auto clip = AudioClip::silence("quiet", c.seconds, c.sample_rate);
    EXPECT_EQ(clip->samples.size(), c.samples) << c.seconds << " s at " << c.sample_rate;
    EXPECT_TRUE(std::all_of(clip->samples.begin(), clip->samples.end(), [](float s) { return s == 0.0f; }));
    EXPECT_GT(clip->sample_rate, 0);
  }
  AudioClip broken;
  broken.sample_rate = 0;
  broken.samples.resize(10);
  EXPECT_EQ(broken.length_seconds(), 0.0f);
}

}  // namespace
}  // namespace pitlane
