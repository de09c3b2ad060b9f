#pragma once
// SoundRecorder: writes what the player would hear to a WAV file (16-bit stereo), frame by
// frame, by running the game's mix offline: after each frame it takes the same snapshot of
// the sources that the sound device gets and renders exactly that frame's length of it. So a
// scripted headless run can be listened to, and measured, without any sound device, and the
// file is the same on every run of the same script and seed.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop/audio_mixer.h"

namespace pitlane {
class Runtime;
}

namespace pitlane::app {

class SoundRecorder {
 public:
  static constexpr int kSampleRate = 44100;

  explicit SoundRecorder(Runtime& runtime);
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;
  ~SoundRecorder();  // finishes the file if finish() was not called

  // Starts the file; false with a reason when it cannot be written, or when the runtime was
  // started unheard (RuntimeOptions::heard false: nothing tunes its voices).
  [[nodiscard]] bool open(const std::filesystem::path& path, std::string& error);
  // Completes the file's header; false with a reason when a write failed.
  [[nodiscard]] bool finish(std::string& error);

  // Renders `seconds` of the current mix (what the frame hook does after every frame).
  void record(double seconds);
  [[nodiscard]] std::uint64_t frames_written() const { return frames_; }

 private:
  void write_header();
  Runtime& runtime_;
  AudioMixer mixer_;
  std::ofstream file_;
  std::uint64_t hook_ = 0;
  std::uint64_t frames_ = 0;
  double owed_ = 0;  // fraction of a sample frame carried to the next frame
  std::vector<float> mix_;
  std::vector<std::int16_t> pcm_;
  bool open_ = false;
};

}  // namespace pitlane::app
