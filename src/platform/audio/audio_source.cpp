/*
 * Advances a playback position from the frame clock: play() rewinds and starts it, each update()
 * moves it on until the clip ends or wraps, and disabling the source stops it.
 */
#include "platform/audio/audio_source.h"

#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/engine/runtime.h"

namespace pitlane {

void AudioSource::play() {
  ++play_count_;
  position_ = 0;
  paused_ = false;
  playing_ = clip != nullptr && clip->length_seconds() > 0.0f;
  started_frame_ = runtime().time().frame_count;
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
}

void AudioSource::pause() {
  if (playing_) paused_ = true;
}

void AudioSource::unpause() { paused_ = false; }

bool AudioSource::is_playing() const { return playing_ && !paused_; }

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::update() {
  if (!playing_ || paused_) return;
  const Runtime& rt = runtime();
  if (rt.time().frame_count == started_frame_) return;
  if (rt.audio_paused() && !ignore_listener_pause) return;
  const float length = clip != nullptr ? clip->length_seconds() : 0.0f;
  if (length <= 0.0f) {
    playing_ = false;
    return;
  }
  position_ += rt.time().unscaled_delta_time * (pitch > 0 ? pitch : 0.0f);
  if (position_ >= length) {
    if (loop) {
      // fmod keeps the overshoot, so a 2 s clip that reaches 2.1 s goes on at 0.1 s, and a step
      // longer than the whole clip still lands inside it.
      position_ = std::fmod(position_, length);
    } else {
      playing_ = false;
      position_ = 0;
    }
  }
}

}  // namespace pitlane
