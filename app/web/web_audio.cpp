/*
 * Streams the mixer's output through one OpenAL source that is fed from a small set of reused
 * buffers. open() creates the device, context, source and buffers and lists all the buffers as
 * free. Each update() then takes back what the source has played, refills it from the mixer and
 * queues it again. Without a context, update() returns at once.
 */
#include "app/web/web_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "app/desktop/audio_mixer.h"

namespace pitlane::app {

namespace {

constexpr int kRate = 44100;
constexpr int kFramesPerBuffer = 1024;  // about 23 ms
// Four buffers cover about 90 ms: a frame may come late without a gap, and a new sound starts
// soon after the game plays it.
constexpr int kBuffers = 4;

}  // namespace

struct WebAudio::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  std::array<ALuint, kBuffers> buffers{};
  // Buffers not in the source's queue; update() empties this list each time.
  std::vector<ALuint> free_buffers;
  AudioMixer mixer;
  std::vector<float> mixed = std::vector<float>(static_cast<std::size_t>(kFramesPerBuffer) * 2);
  std::vector<std::int16_t> pcm = std::vector<std::int16_t>(static_cast<std::size_t>(kFramesPerBuffer) * 2);

  // Also runs after a failed open(), hence the null checks. The source goes before its buffers,
  // since OpenAL refuses to delete a buffer that is still queued.
  ~Impl() {
    if (context != nullptr) {
      alSourceStop(source);
      alDeleteSources(1, &source);
      alDeleteBuffers(kBuffers, buffers.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device != nullptr) alcCloseDevice(device);
  }

  void fill(ALuint buffer) {
    mixer.mix(mixed.data(), kFramesPerBuffer);
    // Clamping comes first because a float outside the int16 range has no defined conversion: 1.5
    // becomes 32767, -1 becomes -32767.
    std::transform(mixed.begin(), mixed.end(), pcm.begin(),
                   [](float v) { return static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f); });
    // OpenAL copies the samples, so pcm can be reused for the next buffer straight away.
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 kRate);
    alSourceQueueBuffers(source, 1, &buffer);
  }
};

WebAudio::WebAudio() : impl_(std::make_unique<Impl>()) {}

WebAudio::~WebAudio() = default;

bool WebAudio::open(std::string& error) {
  Impl& s = *impl_;
  s.device = alcOpenDevice(nullptr);
  if (s.device == nullptr) {
    error = "no audio output";
    return false;
  }
  s.context = alcCreateContext(s.device, nullptr);
  if (s.context == nullptr || alcMakeContextCurrent(s.context) == ALC_FALSE) {
    error = "no audio context";
    return false;
  }
  alGenSources(1, &s.source);
  alGenBuffers(kBuffers, s.buffers.data());
  s.free_buffers.assign(s.buffers.begin(), s.buffers.end());
  s.mixer.set_sample_rate(kRate);
  return alGetError() == AL_NO_ERROR;
}

void WebAudio::update(Runtime& runtime) {
  Impl& s = *impl_;
  if (s.context == nullptr) return;
  s.mixer.sync(runtime);
  ALint processed = 0;
  alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint done = 0;
    alSourceUnqueueBuffers(s.source, 1, &done);
    s.free_buffers.push_back(done);
  }
  // Filling comes before the play below, as a source with nothing queued stops immediately. The
  // first update queues 4 x 1024 frames.
  while (!s.free_buffers.empty()) {
    s.fill(s.free_buffers.back());
    s.free_buffers.pop_back();
  }
  ALint state = 0;
  alGetSourcei(s.source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(s.source);  // first start, or after running dry
}

}  // namespace pitlane::app
