/*
 * Plays one keyframed clip at a time by moving a clock forward each frame, wrapping it into the
 * clip's length and writing the interpolated pose to the transform. Starting a clip settles its
 * wrap mode and poses its first frame at once, without waiting for the next update. The playing
 * clip is held by its own shared pointer, apart from the list of clips.
 */
#include "platform/render/animation.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane {

namespace {
// Needs at least one key, in time order. Times before the first key or after the last hold that
// key's value. Between keys it blends linearly: with keys at 0 and 2 seconds, t = 0.5 gives f =
// 0.25, a quarter of the way.
template <class Key, class Get>
Vec3 sample_keys(const std::vector<Key>& keys, float t, Get get) {
  if (t <= keys.front().time) return get(keys.front());
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t < keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.time - a.time;
      const float f = span > 0 ? (t - a.time) / span : 1.0f;
      return get(a) + (get(b) - get(a)) * f;
    }
  }
  return get(keys.back());
}
}  // namespace

void Animation::add_clip(AnimationClip c) { add_clip(std::make_shared<const AnimationClip>(std::move(c))); }

void Animation::add_clip(std::shared_ptr<const AnimationClip> c) {
  if (!c) return;
  for (auto& existing : clips_) {
    if (existing->name == c->name) {
      // Replacing a clip that is playing does not interrupt it, as playing_ still holds the old
      // one; the next play by that name sees a different pointer and starts over.
      existing = std::move(c);
      return;
    }
  }
  clips_.push_back(std::move(c));
}

const AnimationClip* Animation::get_clip(std::string_view name) const {
  for (const auto& c : clips_) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

bool Animation::play() {
  if (!clip) return false;
  // Compares pointers, not just names, so a different clip stored under the same name is replaced
  // by the default one.
  if (get_clip(clip->name) != clip.get()) add_clip(clip);
  return play(clip->name);
}

bool Animation::play(std::string_view name) {
  std::shared_ptr<const AnimationClip> found;
  for (const auto& c : clips_) {
    if (c->name == name) found = c;
  }
  if (!found) return false;
  WrapMode mode = wrap_mode != WrapMode::Default ? wrap_mode : found->wrap_mode;
  if (mode == WrapMode::Default) mode = WrapMode::Once;
  playing_mode_ = mode;
  // The mode above is updated even for the clip already playing; only its clock is left alone.
  if (playing_ != found) {
    playing_ = std::move(found);
    time_ = 0;
    sample_time_ = 0;
    sample(*playing_, 0);
  }
  return true;
}

void Animation::stop() {
  playing_.reset();
  time_ = 0;
  sample_time_ = 0;
}

bool Animation::is_playing(std::string_view name) const { return playing_ != nullptr && playing_->name == name; }

std::string_view Animation::playing_name() const {
  return playing_ != nullptr ? std::string_view(playing_->name) : std::string_view();
}

float Animation::wrap_time(WrapMode mode, float elapsed, float length, bool* still_playing) {
  if (still_playing != nullptr) *still_playing = true;
  // Written as a negation so that a NaN length also ends here, before fmod could divide by it.
  if (!(length > 0)) {
    if (still_playing != nullptr) *still_playing = mode != WrapMode::Once && mode != WrapMode::Default;
    return 0;
  }
  switch (mode) {
    case WrapMode::Loop:
      return std::fmod(elapsed, length);
    case WrapMode::PingPong: {
      const float phase = std::fmod(elapsed, 2 * length);
      // With length 2, 3 seconds elapsed gives phase 3 and returns 4 - 3 = 1, on the way back.
      return phase <= length ? phase : 2 * length - phase;
    }
    case WrapMode::ClampForever:
      return elapsed < length ? elapsed : length;
    case WrapMode::Default:
    case WrapMode::Once:
      break;
  }
  if (elapsed < length) return elapsed;
  if (still_playing != nullptr) *still_playing = false;
  return 0;  // a finished Once play rewinds
}

void Animation::start() {
  if (play_automatically && clip && !playing_) play();
}

void Animation::update() {
  if (!playing_) return;
  const float dt = runtime().time().delta_time;
  if (dt <= 0) return;
  time_ += dt;
  bool still = true;
  sample_time_ = wrap_time(playing_mode_, time_, playing_->length, &still);
  // Sampled before the clip is released: a finished Once play gets time 0 here, which puts the
  // object back in its first pose.
  sample(*playing_, sample_time_);
  if (!still) {
    playing_.reset();
    time_ = 0;
  }
}

void Animation::sample(const AnimationClip& c, float t) {
  if (!c.position_keys.empty()) {
    transform().set_local_position(sample_keys(c.position_keys, t, [](const PositionKey& k) { return k.value; }));
  }
  if (!c.rotation_keys.empty()) {
    transform().set_local_euler_angles(sample_keys(c.rotation_keys, t, [](const RotationKey& k) { return k.euler; }));
  }
}

}  // namespace pitlane
