#include "app/desktop/audio_mixer.h"

// The browser has no SDL sound device: its page feeds mix() to OpenAL (app/web/web_audio.cpp).
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_setting.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane::app {

namespace {

// A voice the device already plays keeps its own cursor (smooth) unless the game's position
// has moved away from it by more than this (a seek, a long pause).
constexpr double kResyncSeconds = 0.15;

#ifndef __EMSCRIPTEN__
void callback(void* user, Uint8* stream, int bytes) {
  static_cast<AudioMixer*>(user)->mix(static_cast<float*>(static_cast<void*>(stream)),
                                      bytes / static_cast<int>(2 * sizeof(float)));
}
#endif

}  // namespace

AudioMixer::AudioMixer() = default;

#ifdef __EMSCRIPTEN__
AudioMixer::~AudioMixer() = default;

bool AudioMixer::open(std::string& error) {
  error = "no SDL sound device in the browser";
  return false;
}
#else
AudioMixer::~AudioMixer() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool AudioMixer::open(std::string& error) {
  if (device_ != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}
#endif

void AudioMixer::sync(Runtime& runtime) {
  std::vector<Voice> voices;
  if (!SoundSetting::on(runtime.store())) {
    set_voices(std::move(voices));
    return;
  }
  for (const AudioSource* s : runtime.find_objects_of_type<AudioSource>()) {
    if (!s->enabled() || s->mute || !s->is_playing() || !s->clip || s->clip->samples.empty()) continue;
    Voice v;
    v.key = reinterpret_cast<std::uintptr_t>(s);
    v.play_count = s->play_count();
    v.clip = s->clip;
    v.position = s->play_position();
    v.volume = std::clamp(s->volume, 0.0f, 1.0f);
    v.pitch = s->pitch > 0 ? s->pitch : 1.0f;
    v.loop = s->loop;
    voices.push_back(std::move(v));
  }
  set_voices(std::move(voices));
}

void AudioMixer::set_voices(std::vector<Voice> voices) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices) {
    const auto same = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& old) {
      return old.key == v.key && old.play_count == v.play_count && old.clip == v.clip;
    });
    if (same != voices_.end() && std::abs(same->position - v.position) < kResyncSeconds) v.position = same->position;
  }
  voices_ = std::move(voices);
}

void AudioMixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  std::lock_guard<std::mutex> lock(mutex_);
  const double dt = 1.0 / static_cast<double>(rate_ > 0 ? rate_ : 44100);
  for (Voice& v : voices_) {
    const AudioClip& clip = *v.clip;
    const double clip_rate = clip.sample_rate > 0 ? clip.sample_rate : AudioClip::kDefaultSampleRate;
    const double length = static_cast<double>(clip.samples.size()) / clip_rate;
    for (int i = 0; i < frames; ++i) {
      if (v.position >= length) {
        if (!v.loop || length <= 0) break;
        v.position = std::fmod(v.position, length);
      }
      const auto index = static_cast<std::size_t>(v.position * clip_rate);
      const float sample = clip.samples[std::min(index, clip.samples.size() - 1)] * v.volume;
      out[i * 2] += sample;
      out[i * 2 + 1] += sample;
      v.position += dt * v.pitch;
    }
  }
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace pitlane::app
