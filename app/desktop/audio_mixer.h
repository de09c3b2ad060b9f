#pragma once
// AudioMixer: plays what the game's AudioSources and SynthSources say is playing through the
// sound device. The sources keep time themselves (headless runs see the same state); each
// frame the mixer takes a snapshot of the playing ones and the device thread mixes their clips
// and renders their synthesized voices from there. Without a sound device (a server, Xvfb) the
// game simply stays silent. The player's sound switch (SoundSettings) silences the whole mix.
//
// Real time: mix() runs on the device thread and never allocates; it shares the snapshot with
// the main thread under a mutex that each side holds only to swap or merge a few voices.
// Several loud voices at once are brought into range by a limiter (instant attack, slow
// release) rather than clipped flat.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/synth.h"

namespace pitlane {
class Runtime;
class AudioClip;
}  // namespace pitlane

namespace pitlane::app {

class AudioMixer {
 public:
  AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;
  ~AudioMixer();

  // Opens the default output device; false (with a reason) when there is none.
  [[nodiscard]] bool open(std::string& error);
  [[nodiscard]] bool is_open() const { return device_ != 0; }

  // Takes this frame's playing sources (main thread); none while the player has turned sound
  // off (SoundSettings).
  void sync(Runtime& runtime);

  // The device thread's work: `frames` stereo float frames into `out` (also used by tests
  // and by offline rendering).
  void mix(float* out, int frames);

  struct Voice {
    std::uintptr_t key = 0;  // the source, with its play count: a restart is a new voice
    int play_count = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // seconds into the clip
    float volume = 1;
    float pitch = 1;
    bool loop = false;
  };
  // Replaces the set of playing voices (what sync does after reading the sources).
  void set_voices(std::vector<Voice> voices);

  struct SynthVoice {
    std::uintptr_t key = 0;  // the source: the same key keeps its oscillators running
    synth::Patch patch;
    float volume = 1;  // 0 fades the voice out over its glide
    // The mixer's own: the caller's value is ignored.
    synth::VoiceState state;
    bool releasing = false;
  };
  // Replaces the synthesized voices. A voice that is gone from the list fades out first.
  void set_synth_voices(std::vector<SynthVoice> voices);

  [[nodiscard]] int sample_rate() const { return rate_; }
  void set_sample_rate(int rate) { rate_ = rate; }

 private:
  static constexpr int kBlock = 512;
  std::mutex mutex_;
  std::vector<Voice> voices_;             // guarded by mutex_
  std::vector<SynthVoice> synth_voices_;  // guarded by mutex_
  std::array<float, kBlock> scratch_{};   // device thread only
  float limiter_gain_ = 1.0f;             // device thread only
  int limiter_hold_ = 0;                  // samples; device thread only
  std::uint32_t device_ = 0;
  int rate_ = 44100;
};

}  // namespace pitlane::app
