#pragma once
// Sound made from numbers: the continuous voices (engine, tyres) are rendered sample by sample
// from a small set of parameters that the game may change every frame, and the one-shot sounds
// (chimes, impacts, the explosion) are rendered once into clips. Everything here is plain
// arithmetic on caller-owned memory: render() never allocates, locks or blocks, so the sound
// device's thread may call it, and the same parameters give the same samples on every run.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pitlane {

class AudioClip;

namespace synth {

// White noise in -1..1 from a 32-bit xorshift: cheap, allocation-free and the same for a seed.
class Noise {
 public:
  explicit Noise(std::uint32_t seed = 0x9e3779b9u) : state_(seed != 0 ? seed : 1u) {}
  float next();

 private:
  std::uint32_t state_;
};

// What a continuous voice sounds like. The mixer moves its own copy of frequency and gain
// towards these over glide_seconds, so a value set once a frame does not step audibly.
struct Patch {
  static constexpr int kMaxHarmonics = 6;
  float frequency = 100.0f;  // of the fundamental, hertz
  float gain = 0.0f;         // 0..1
  // Amplitude of the fundamental and of each overtone (harmonic k + 1).
  std::array<float, kMaxHarmonics> harmonics{1, 0, 0, 0, 0, 0};
  float noise = 0.0f;               // amplitude of the noise beside the tone
  float noise_cutoff_hz = 2000.0f;  // the noise goes through a one-pole low-pass
  // 0: steady noise; 1: the noise comes in bursts, one per cycle of the fundamental (the
  // exhaust's puffs of an engine).
  float noise_pulse = 0.0f;
  float vibrato_hz = 0.0f;
  float vibrato_depth = 0.0f;  // fraction of the frequency
  float glide_seconds = 0.05f;
};

// A voice's running state: the part of a voice that must survive from one block to the next.
struct VoiceState {
  double phase = 0;  // of the fundamental, in cycles (0..1)
  double vibrato_phase = 0;
  float frequency = 0;
  float gain = 0;
  float lowpass = 0;
  bool started = false;
  Noise noise{};
};

// Adds `frames` mono samples of the voice to `out` (scaled by `volume`), at `sample_rate`.
// The first call after a fresh state starts at the patch's frequency and from silence.
void render(const Patch& patch, VoiceState& state, float volume, float* out, int frames, int sample_rate);

// The loudest a patch can be at gain 1, so callers can keep sums of voices in range.
[[nodiscard]] float peak(const Patch& patch);

// A one-shot envelope: a linear rise over attack_seconds, then an exponential fall that reaches
// silence (below 1/1000) at length_seconds. at() is 0 before 0 and from length_seconds on.
struct Envelope {
  float attack_seconds = 0.005f;
  float length_seconds = 0.5f;
  [[nodiscard]] float at(float t) const;
};

// One partial of a one-shot sound: a sine (or filtered noise when noise is set) that may glide
// from hz to end_hz over the sound.
struct Partial {
  float hz = 440.0f;
  float end_hz = 0.0f;  // 0: stays at hz
  float amplitude = 0.5f;
  float start_seconds = 0.0f;  // when it comes in
  Envelope envelope{};
  bool noise = false;
  float cutoff_hz = 2000.0f;  // for noise partials
};

// Renders the partials into one clip as long as the longest of them; the sum is scaled down
// when it would leave -1..1.
[[nodiscard]] std::shared_ptr<AudioClip> one_shot(std::string name, const std::vector<Partial>& partials,
                                                  std::uint32_t seed = 1);

}  // namespace synth
}  // namespace pitlane
