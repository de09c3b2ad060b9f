#pragma once
// AudioMixer: plays what the game's AudioSources say is playing through the sound device.
// The sources keep time themselves (headless runs see the same state); each frame the mixer
// takes a snapshot of the playing ones and the device thread mixes their clips from there.
// Without a sound device (a server, Xvfb) the game simply stays silent.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
  // off (SoundSetting).
  void sync(Runtime& runtime);

  // The device thread's work: `frames` stereo float frames into `out` (also used by tests).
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

  [[nodiscard]] int sample_rate() const { return rate_; }
  void set_sample_rate(int rate) { rate_ = rate; }

 private:
  std::mutex mutex_;
  std::vector<Voice> voices_;  // guarded by mutex_
  std::uint32_t device_ = 0;
  int rate_ = 44100;
};

}  // namespace pitlane::app
