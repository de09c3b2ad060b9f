#pragma once
// AudioClip: a sound as mono PCM float samples in -1..1, made in code (no sound files ship with
// the game). Clips are shared: several sources may play one clip.

#include <memory>
#include <string>
#include <vector>

namespace pitlane {

class AudioClip {
 public:
  static constexpr int kDefaultSampleRate = 44100;

  std::string name;
  std::vector<float> samples;
  int sample_rate = kDefaultSampleRate;

  // A sine tone of `hz` for `seconds`, with short fades at both ends so it does not click.
  [[nodiscard]] static std::shared_ptr<AudioClip> tone(std::string name, float hz, float seconds,
                                                       float amplitude = 0.5f, int sample_rate = kDefaultSampleRate);
  // `seconds` of silence.
  [[nodiscard]] static std::shared_ptr<AudioClip> silence(std::string name, float seconds,
                                                          int sample_rate = kDefaultSampleRate);

  // Length in seconds (0 for an empty clip or a bad sample rate).
  [[nodiscard]] float length_seconds() const;
};

}  // namespace pitlane
