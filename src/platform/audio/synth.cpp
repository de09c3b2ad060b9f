/*
 * Turns parameter sets into samples along two paths that share the noise generator and the
 * low-pass. render() adds a block of a continuous voice to the caller's buffer and keeps phase,
 * filter and glide in VoiceState, so successive blocks join without a jump. one_shot() mixes a
 * list of partials, each shaped by its Envelope, into a new clip and scales the whole down if it
 * peaks too high.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/audio_clip.h"

namespace pitlane::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// ln(1000): an exponential fall by this many e-folds ends 60 dB down.
constexpr float kSixtyDecibels = 6.9077553f;
constexpr float kGainSnap = 1e-3f;

// Coefficient of a one-pole low-pass at `cutoff_hz`, and the gain that brings white noise
// through it back to about the loudness it had (a low cutoff would otherwise all but mute it).
struct Lowpass {
  float a = 1;
  float makeup = 1;
};
Lowpass lowpass_for(float cutoff_hz, int sample_rate) {
  Lowpass lp;
  const double fc = std::clamp(static_cast<double>(cutoff_hz), 1.0, sample_rate * 0.45);
  lp.a = static_cast<float>(1.0 - std::exp(-kTwoPi * fc / sample_rate));
  // A one-pole filter scales the RMS of white noise by sqrt(a / (2 - a)); this is the inverse,
  // capped at 8 and then halved. For a 2000 Hz cutoff at 44100 Hz, a is about 0.25 and makeup
  // about 1.33.
  lp.makeup = std::min(std::sqrt((2.0f - lp.a) / lp.a), 8.0f) * 0.5f;
  return lp;
}

float glide_coefficient(float seconds, int sample_rate) {
  // A zero, negative or NaN time gives 1, so the value reaches its target on the first sample.
  // Otherwise about 63% of the gap closes in `seconds`.
  if (!(seconds > 0)) return 1.0f;
  return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(seconds) * sample_rate)));
}

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

float Noise::next() {
  // A zero state would stay zero for good, which is why the constructor swaps a zero seed for 1.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(static_cast<double>(state_) / 2147483647.5 - 1.0);
}

void render(const Patch& patch, VoiceState& state, float volume, float* out, int frames, int sample_rate) {
  if (frames <= 0 || sample_rate <= 0) return;
  const float nyquist = static_cast<float>(sample_rate) * 0.5f;
  const float target_frequency = std::clamp(finite_or(patch.frequency, 0.0f), 0.0f, nyquist);
  const float target_gain = std::clamp(finite_or(patch.gain, 0.0f), 0.0f, 1.0f) * std::clamp(volume, 0.0f, 1.0f);
  if (!state.started) {
    state.frequency = target_frequency;
    state.gain = 0;
    state.started = true;
  }
  const float k = glide_coefficient(patch.glide_seconds, sample_rate);
  const Lowpass lp = lowpass_for(patch.noise_cutoff_hz, sample_rate);
  int harmonics = 0;
  for (int h = 0; h < Patch::kMaxHarmonics; ++h) {
    // Ends up one past the last nonzero harmonic, so the sample loop skips only the trailing
    // zeros.
    if (patch.harmonics[static_cast<std::size_t>(h)] != 0.0f) harmonics = h + 1;
  }
  const float pulse = std::clamp(patch.noise_pulse, 0.0f, 1.0f);
  const double vibrato_step = std::max(0.0f, patch.vibrato_hz) / static_cast<double>(sample_rate);
  for (int i = 0; i < frames; ++i) {
    state.frequency += (target_frequency - state.frequency) * k;
    state.gain += (target_gain - state.gain) * k;
    // An exponential glide never arrives: 60 dB down is silence, and a voice fading out ends.
    if (std::fabs(target_gain - state.gain) < kGainSnap) state.gain = target_gain;
    double f = state.frequency;
    if (vibrato_step > 0) {
      state.vibrato_phase += vibrato_step;
      state.vibrato_phase -= std::floor(state.vibrato_phase);
      f *= 1.0 + patch.vibrato_depth * std::sin(kTwoPi * state.vibrato_phase);
    }
    state.phase += f / sample_rate;
    // Dropping whole cycles keeps the phase precise however long the voice runs. The overtones
    // stay continuous, because one cycle of the fundamental is a whole number of cycles of each.
    state.phase -= std::floor(state.phase);
    double tone = 0;
    for (int h = 0; h < harmonics; ++h) {
      // An overtone above the Nyquist frequency would fold back as a false low note.
      if (f * (h + 1) >= nyquist) break;
      tone += patch.harmonics[static_cast<std::size_t>(h)] * std::sin(kTwoPi * (h + 1) * state.phase);
    }
    state.lowpass += (state.noise.next() - state.lowpass) * lp.a;
    float noise = patch.noise * state.lowpass * lp.makeup;
    if (pulse > 0) {
      const double c = std::max(0.0, std::cos(kTwoPi * state.phase));
      // With a pulse of 1 the factor swings from 0 to 2, and with 0.5 from 0.5 to 1.5. Its top is
      // 1 + pulse, the same factor peak() applies to the noise.
      noise *= static_cast<float>(1.0 - pulse + pulse * 2.0 * c * c);
    }
    out[i] += state.gain * (static_cast<float>(tone) + noise);
  }
}

float peak(const Patch& patch) {
  float sum = std::fabs(patch.noise) * (1.0f + std::clamp(patch.noise_pulse, 0.0f, 1.0f));
  for (float h : patch.harmonics) sum += std::fabs(h);
  return sum;
}

float Envelope::at(float t) const {
  if (!(t >= 0) || !(t < length_seconds)) return 0.0f;
  const float attack = std::clamp(attack_seconds, 0.0f, length_seconds);
  if (t < attack) return t / attack;
  const float fall = length_seconds - attack;
  // The exponent runs from 0 to -6.9 over the fall, so the level is about 0.032 halfway through
  // and 0.001 at the end.
  return fall > 0 ? std::exp(-kSixtyDecibels * (t - attack) / fall) : 0.0f;
}

std::shared_ptr<AudioClip> one_shot(std::string name, const std::vector<Partial>& partials, std::uint32_t seed) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  const int rate = clip->sample_rate;
  float seconds = 0;
  for (const Partial& p : partials) seconds = std::max(seconds, p.start_seconds + p.envelope.length_seconds);
  // Made once per process for the game's own short effects; a minute is far above any of them.
  seconds = std::clamp(seconds, 0.0f, 60.0f);
  clip->samples.assign(static_cast<std::size_t>(std::lround(seconds * static_cast<float>(rate))), 0.0f);
  // The noise partials draw from this one generator in turn, so reordering them or changing a
  // length alters the samples of those that follow.
  Noise noise(seed);
  for (const Partial& p : partials) {
    const auto first =
        static_cast<std::size_t>(std::lround(std::max(0.0f, p.start_seconds) * static_cast<float>(rate)));
    const Lowpass lp = lowpass_for(p.cutoff_hz, rate);
    const float end_hz = p.end_hz > 0 ? p.end_hz : p.hz;
    double phase = 0;
    float filtered = 0;
    for (std::size_t i = first; i < clip->samples.size(); ++i) {
      const float t = static_cast<float>(i - first) / static_cast<float>(rate);
      const float env = p.envelope.at(t);
      if (t >= p.envelope.length_seconds) break;
      float value = 0;
      if (p.noise) {
        filtered += (noise.next() - filtered) * lp.a;
        value = filtered * lp.makeup;
      } else {
        const float u = p.envelope.length_seconds > 0 ? t / p.envelope.length_seconds : 0.0f;
        const double hz = p.hz + (end_hz - p.hz) * u;
        // The phase is summed step by step because hz changes on the way; taking the sine of hz *
        // t instead would make a glide overshoot end_hz.
        phase += hz / rate;
        phase -= std::floor(phase);
        value = static_cast<float>(std::sin(kTwoPi * phase));
      }
      clip->samples[i] += p.amplitude * env * value;
    }
  }
  float loudest = 0;
  for (float s : clip->samples) loudest = std::max(loudest, std::fabs(s));
  if (loudest > 0.98f) {
    const float scale = 0.98f / loudest;
    for (float& s : clip->samples) s *= scale;
  }
  return clip;
}

}  // namespace pitlane::synth
