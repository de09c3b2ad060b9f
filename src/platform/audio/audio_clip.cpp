/*
 * Builds mono sample buffers from a duration and a sample rate, holding either a faded sine or
 * zeros. Both builders settle the sample rate before anything else, since the sample count, the
 * phase step and the result of length_seconds() all derive from it.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pitlane {

namespace {
std::size_t sample_count(float seconds, int sample_rate) {
  // The negated comparison also rejects NaN, which a plain seconds <= 0 test would let through to
  // lround.
  if (!(seconds > 0.0f) || sample_rate <= 0) return 0;
  // Sounds made in code are short; an hour is a generous ceiling against a typo'd length.
  const double capped = std::min(static_cast<double>(seconds), 3600.0);
  return static_cast<std::size_t>(std::lround(capped * sample_rate));
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::tone(std::string name, float hz, float seconds, float amplitude,
                                           int sample_rate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sample_rate = sample_rate > 0 ? sample_rate : kDefaultSampleRate;
  const std::size_t n = sample_count(seconds, clip->sample_rate);
  clip->samples.resize(n);
  const double step = 2.0 * 3.14159265358979323846 * static_cast<double>(hz) / clip->sample_rate;
  // 5 ms fades (or less on a very short clip) keep the ends from clicking.
  const std::size_t fade = std::min<std::size_t>(static_cast<std::size_t>(clip->sample_rate / 200), n / 2);
  for (std::size_t i = 0; i < n; ++i) {
    double gain = amplitude;
    // At 44100 Hz the fade is 220 samples: sample 0 has gain 0 and sample 110 half the amplitude,
    // and the last sample, where n - 1 - i is 0, ends on 0 again. The n / 2 cap keeps the two
    // ramps from overlapping.
    if (fade > 0 && i < fade) gain *= static_cast<double>(i) / static_cast<double>(fade);
    if (fade > 0 && n - 1 - i < fade) gain *= static_cast<double>(n - 1 - i) / static_cast<double>(fade);
    clip->samples[i] = static_cast<float>(gain * std::sin(step * static_cast<double>(i)));
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::silence(std::string name, float seconds, int sample_rate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sample_rate = sample_rate > 0 ? sample_rate : kDefaultSampleRate;
  clip->samples.assign(sample_count(seconds, clip->sample_rate), 0.0f);
  return clip;
}

float AudioClip::length_seconds() const {
  if (sample_rate <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(samples.size()) / sample_rate);
}

}  // namespace pitlane
