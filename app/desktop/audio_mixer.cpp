#include "app/desktop/audio_mixer.h"

// The browser has no SDL sound device: its page feeds mix() to OpenAL (app/web/web_audio.cpp).
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_settings.h"
#include "platform/audio/synth_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane::app {

namespace {

// A voice the device already plays keeps its own cursor (smooth) unless the game's position
// has moved away from it by more than this (a seek, a long pause).
constexpr double kResyncSeconds = 0.15;
// A fading voice is done once its gain has reached 0 (the synth ends a fade 60 dB down).
constexpr float kSilentGain = 0.0f;
constexpr float kLimiterReleaseSeconds = 0.25f;
constexpr float kLimiterHoldSeconds = 0.05f;
constexpr float kLimiterRenew = 0.995f;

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
  const bool sound_on = SoundSettings::sound_on(runtime.store());
  std::vector<Voice> voices;
  std::vector<SynthVoice> synths;
  if (sound_on) {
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
    for (const SynthSource* s : runtime.find_objects_of_type<SynthSource>()) {
      SynthVoice v;
      v.key = reinterpret_cast<std::uintptr_t>(s);
      v.patch = s->patch;
      // Heard or not, the voice stays in the list, so a pause or a mute fades it out.
      v.volume = s->audible_gain() > 0 ? std::clamp(s->volume, 0.0f, 1.0f) : 0.0f;
      synths.push_back(v);
    }
  }
  set_voices(std::move(voices));
  set_synth_voices(std::move(synths));
}

void AudioMixer::set_voices(std::vector<Voice> voices) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices) {
      const auto same = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& old) {
        return old.key == v.key && old.play_count == v.play_count && old.clip == v.clip;
      });
      if (same != voices_.end() && std::abs(same->position - v.position) < kResyncSeconds) v.position = same->position;
    }
    voices_.swap(voices);
  }
  // `voices` now holds the old snapshot: its clips are released here, outside the lock.
}

void AudioMixer::set_synth_voices(std::vector<SynthVoice> voices) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (SynthVoice& v : voices) {
    v.state = synth::VoiceState{};
    v.releasing = false;
  }
  for (const SynthVoice& old : synth_voices_) {
    const auto same = std::find_if(voices.begin(), voices.end(), [&](const SynthVoice& v) { return v.key == old.key; });
    if (same != voices.end()) {
      same->state = old.state;
    } else if (old.state.gain > kSilentGain) {
      // Gone (destroyed, scene change): let it fade rather than cut it mid-wave.
      SynthVoice fading = old;
      fading.volume = 0;
      fading.releasing = true;
      voices.push_back(fading);
    }
  }
  // Synth voices own no memory of their own, so the old list may go under the lock.
  synth_voices_.swap(voices);
}

void AudioMixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  std::lock_guard<std::mutex> lock(mutex_);
  const int rate = rate_ > 0 ? rate_ : 44100;
  const double dt = 1.0 / static_cast<double>(rate);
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
      float* frame = out + static_cast<std::ptrdiff_t>(i) * 2;
      frame[0] += sample;
      frame[1] += sample;
      v.position += dt * v.pitch;
    }
  }
  for (int done = 0; done < frames; done += kBlock) {
    const int n = std::min(kBlock, frames - done);
    std::fill(scratch_.begin(), scratch_.begin() + n, 0.0f);
    for (SynthVoice& v : synth_voices_) {
      if (v.releasing && v.state.gain <= kSilentGain) continue;
      synth::render(v.patch, v.state, v.volume, scratch_.data(), n, rate);
    }
    float* frame = out + static_cast<std::ptrdiff_t>(done) * 2;
    for (int i = 0; i < n; ++i, frame += 2) {
      frame[0] += scratch_[static_cast<std::size_t>(i)];
      frame[1] += scratch_[static_cast<std::size_t>(i)];
    }
  }
  // The limiter: the gain drops at once to what keeps the loudest channel at full scale, holds
  // there a little (longer than a low note's cycle, so the next crest of the same wave finds
  // the gain already down instead of being flattened again) and comes back over about a
  // quarter of a second: a crash over the music ducks it briefly instead of squaring off both.
  const float release = 1.0f - std::exp(-1.0f / (kLimiterReleaseSeconds * static_cast<float>(rate)));
  const int hold = static_cast<int>(kLimiterHoldSeconds * static_cast<float>(rate));
  for (int i = 0; i < frames; ++i) {
    float& left = out[static_cast<std::ptrdiff_t>(i) * 2];
    float& right = out[static_cast<std::ptrdiff_t>(i) * 2 + 1];
    if (!std::isfinite(left)) left = 0;
    if (!std::isfinite(right)) right = 0;
    const float level = std::max(std::fabs(left), std::fabs(right));
    if (level * limiter_gain_ > 1.0f) limiter_gain_ = 1.0f / level;
    // A crest that reaches full scale again renews the hold: a steady loud wave keeps its gain.
    if (level * limiter_gain_ >= kLimiterRenew) limiter_hold_ = hold;
    left = std::clamp(left * limiter_gain_, -1.0f, 1.0f);
    right = std::clamp(right * limiter_gain_, -1.0f, 1.0f);
    if (limiter_hold_ > 0) {
      --limiter_hold_;
    } else {
      limiter_gain_ += (1.0f - limiter_gain_) * release;
    }
  }
}

}  // namespace pitlane::app
