/*
 * Checks the synthesiser by measuring what it renders: continuous voices through synth::render,
 * envelope levels at chosen times, and a finished clip from synth::one_shot. The voice tests build
 * a Patch with rich() and pass it with a VoiceState to render_seconds(), which returns the samples
 * for pitch, level or equality checks. The VoiceState carries a voice from one render to the next,
 * so a test reuses it to continue a sound and takes a fresh one to start a new voice.
 */
#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "support/case_name.h"
#include "support/waveform.h"

namespace pitlane {
namespace {

constexpr int kRate = 44100;

using testing::fundamental_hz;
using testing::rms;

// The sample count is seconds * kRate, rounded down: 0.5 s gives 22050 samples, rendered as 43
// blocks of 512 and a last block of 34.
std::vector<float> render_seconds(const synth::Patch& p, synth::VoiceState& state, double seconds, float volume = 1) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate), 0.0f);
  // In device-sized blocks, as the mixer calls it.
  for (std::size_t i = 0; i < out.size(); i += 512) {
    synth::render(p, state, volume, out.data() + i, static_cast<int>(std::min<std::size_t>(512, out.size() - i)),
                  kRate);
  }
  return out;
}

// Overtones and pulsed noise like an engine's, so the measure has to find the fundamental.
synth::Patch rich(float hz) {
  synth::Patch p;
  p.frequency = hz;
  p.gain = 0.5f;
  p.harmonics = {1.0f, 0.55f, 0.35f, 0.2f, 0.12f, 0.06f};
  p.noise = 0.25f;
  p.noise_pulse = 0.8f;
  p.noise_cutoff_hz = 1500;
  return p;
}

struct PitchCase {
  const char* name;
  float hz;
};

class SynthPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(SynthPitch, TheMeasuredFundamentalIsThePatchFrequency) {
  synth::VoiceState state;
  const auto out = render_seconds(rich(GetParam().hz), state, 1.0);
  // The tolerance is 2 % of the pitch: 0.6 Hz either way at 30 Hz, 20 Hz at 1000 Hz.
  EXPECT_NEAR(fundamental_hz(out, kRate), GetParam().hz, GetParam().hz * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SynthPitch,
                         ::testing::Values(PitchCase{"Idle30Hz", 30}, PitchCase{"Mid110Hz", 110},
                                           PitchCase{"High230Hz", 230}, PitchCase{"Squeal1000Hz", 1000}),
                         testing::CaseName{});

TEST(SynthVoice, APitchChangeGlidesWithoutAJumpAndArrives) {
  synth::VoiceState state;
  synth::Patch p = rich(60);
  // With noise on, neighbouring samples could differ by more than the tones allow, and the step
  // limit below would mean nothing.
  p.noise = 0;
  auto out = render_seconds(p, state, 0.5);
  const float before = out.back();
  p.frequency = 180;
  auto after = render_seconds(p, state, 1.0);
  // One sample on from the old wave: at most the step a 180 Hz wave of this size can take.
  const float max_step = static_cast<float>(2.0 * 3.14159 * 180.0 * 3.0 * 0.5 / kRate) * 2.0f;
  // Both renders share one state, so these two samples are neighbours in one wave. The limit comes
  // to about 0.077: 2 * 3.14159 * 180 * 3 * 0.5 / 44100 is 0.0385, then doubled.
  EXPECT_LT(std::fabs(after.front() - before), max_step);
  // Drops the first half second, so the glide is over before the pitch is measured.
  const std::vector<float> tail(after.begin() + kRate / 2, after.end());
  EXPECT_NEAR(fundamental_hz(tail, kRate), 180.0, 3.6);
}

TEST(SynthVoice, StartsFromSilenceAndGainScalesTheLevel) {
  synth::Patch p = rich(100);
  p.noise = 0;
  synth::VoiceState loud_state;
  const auto loud = render_seconds(p, loud_state, 0.5);
  EXPECT_LT(std::fabs(loud.front()), 1e-3f) << "a fresh voice fades in, it does not click on";
  p.gain = 0.125f;
  synth::VoiceState quiet_state;
  const auto quiet = render_seconds(p, quiet_state, 0.5);
  // The gains 0.5 and 0.125 differ by a factor of 4, so the levels must too.
  EXPECT_NEAR(rms(loud, kRate / 4) / rms(quiet, kRate / 4), 4.0, 0.1);
  p.gain = 0;
  // Goes on with loud_state, a voice that is still sounding; a fresh state would have nothing to
  // fade out.
  auto silent = render_seconds(p, loud_state, 0.5);
  EXPECT_EQ(rms(silent, kRate * 2 / 5), 0.0) << "gain 0 fades out and ends in silence";
  EXPECT_LE(*std::max_element(loud.begin(), loud.end()), synth::peak(rich(100)) * 0.5f + 1e-4f);
}

TEST(SynthVoice, TheSameStateGivesTheSameSamplesAndBadValuesGiveSilence) {
  synth::VoiceState a;
  synth::VoiceState b;
  // rich() leaves the noise on, so equal output shows that the noise too repeats from a fresh
  // state.
  EXPECT_EQ(render_seconds(rich(80), a, 0.2), render_seconds(rich(80), b, 0.2));
  synth::Patch bad = rich(NAN);
  bad.gain = NAN;
  synth::VoiceState c;
  // A NaN that leaked into the output would fail here, since NaN equals nothing, not even itself.
  for (float s : render_seconds(bad, c, 0.1)) ASSERT_EQ(s, 0.0f);
}

TEST(SynthEnvelope, RisesFallsAndEnds) {
  const synth::Envelope e{0.01f, 0.5f};
  EXPECT_EQ(e.at(-0.1f), 0.0f);
  EXPECT_NEAR(e.at(0.005f), 0.5f, 1e-5f);
  EXPECT_NEAR(e.at(0.01f), 1.0f, 1e-5f);
  float last = 1.0f;
  for (float t = 0.02f; t < 0.5f; t += 0.01f) {
    // last starts at the peak level 1, so the check at 0.02 s already demands a fall.
    ASSERT_LT(e.at(t), last) << t;
    last = e.at(t);
  }
  EXPECT_LT(e.at(0.4999f), 0.0011f);
  EXPECT_EQ(e.at(0.5f), 0.0f);
  EXPECT_EQ(e.at(3.0f), 0.0f);
}

TEST(SynthOneShot, IsAsLongAsItsLongestPartialEndsSilentAndStaysInRange) {
  synth::Partial boom;
  boom.noise = true;
  boom.amplitude = 3.0f;  // far too loud on purpose
  boom.envelope.length_seconds = 0.3f;
  synth::Partial ping;
  ping.hz = 660;
  ping.start_seconds = 0.2f;
  ping.envelope.length_seconds = 0.4f;
  const auto clip = synth::one_shot("test", {boom, ping});
  // The boom ends at 0.3 s and the ping at 0.2 + 0.4 = 0.6 s, so the ping sets the length.
  EXPECT_NEAR(clip->length_seconds(), 0.6f, 1e-3f);
  float peak = 0;
  for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, 0.98f + 1e-6f);
  EXPECT_GT(peak, 0.9f) << "scaled into range, not silenced";
  // The last 5 ms must be close to zero, or the clip would stop with a click.
  const std::size_t tail = clip->samples.size() - static_cast<std::size_t>(0.005 * clip->sample_rate);
  for (std::size_t i = tail; i < clip->samples.size(); ++i) ASSERT_LT(std::fabs(clip->samples[i]), 0.002f) << i;
  // The ping comes in at 0.2 s: from 0.3 s on (noise over) the clip is a 660 Hz tone.
  const std::vector<float> late(clip->samples.begin() + static_cast<long>(0.31 * clip->sample_rate),
                                clip->samples.begin() + static_cast<long>(0.45 * clip->sample_rate));
  EXPECT_NEAR(fundamental_hz(late, clip->sample_rate), 660.0, 10.0);
}

}  // namespace
}  // namespace pitlane
