#include "app/desktop/sound_recorder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/runtime.h"

namespace pitlane::app {

namespace {

void put16(std::array<char, 44>& h, std::size_t at, std::uint16_t v) {
  h[at] = static_cast<char>(v & 0xff);
  h[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::array<char, 44>& h, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) h[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

SoundRecorder::SoundRecorder(Runtime& runtime) : runtime_(runtime) { mixer_.set_sample_rate(kSampleRate); }

SoundRecorder::~SoundRecorder() {
  std::string ignored;
  (void)finish(ignored);
}

bool SoundRecorder::open(const std::filesystem::path& path, std::string& error) {
  // Such a run leaves its voices untuned: a recording of it would not be the game's sound.
  if (!runtime_.heard()) {
    error = "cannot record a run that was started unheard";
    return false;
  }
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error = "cannot write " + path.string();
    return false;
  }
  write_header();
  open_ = true;
  hook_ = runtime_.add_hook(FramePhase::Render, [this](float dt) { record(dt); });
  return true;
}

void SoundRecorder::write_header() {
  // A 44-byte RIFF header; the two sizes are filled in when the recording ends. Sizes are
  // capped at what the 32-bit fields hold (over six hours of sound).
  const std::uint64_t data_bytes = std::min<std::uint64_t>(frames_ * 4, 0xffffffffu - 36);
  std::array<char, 44> h{};
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const std::size_t at[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i) std::copy(tags[i], tags[i] + 4, h.begin() + static_cast<long>(at[i]));
  put32(h, 4, static_cast<std::uint32_t>(36 + data_bytes));
  put32(h, 16, 16);  // PCM format block
  put16(h, 20, 1);   // integer PCM
  put16(h, 22, 2);   // stereo
  put32(h, 24, kSampleRate);
  put32(h, 28, kSampleRate * 4);
  put16(h, 32, 4);
  put16(h, 34, 16);
  put32(h, 40, static_cast<std::uint32_t>(data_bytes));
  file_.seekp(0);
  file_.write(h.data(), static_cast<std::streamsize>(h.size()));
  file_.seekp(0, std::ios::end);
}

void SoundRecorder::record(double seconds) {
  if (!open_ || !(seconds > 0)) return;
  mixer_.sync(runtime_);
  const double wanted = seconds * kSampleRate + owed_;
  const auto frames = static_cast<std::size_t>(wanted);
  owed_ = wanted - static_cast<double>(frames);
  if (frames == 0) return;
  mix_.resize(frames * 2);
  pcm_.resize(frames * 2);
  mixer_.mix(mix_.data(), static_cast<int>(frames));
  for (std::size_t i = 0; i < mix_.size(); ++i) {
    pcm_[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
  }
  // WAV is little-endian, as every machine the game runs on.
  file_.write(reinterpret_cast<const char*>(pcm_.data()), static_cast<std::streamsize>(pcm_.size() * 2));
  frames_ += frames;
}

bool SoundRecorder::finish(std::string& error) {
  if (!open_) return true;
  open_ = false;
  runtime_.remove_hook(hook_);
  write_header();
  file_.close();
  if (file_.fail()) {
    error = "writing the sound file failed";
    return false;
  }
  return true;
}

}  // namespace pitlane::app
