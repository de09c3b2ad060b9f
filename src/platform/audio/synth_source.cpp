/*
 * Works out how loud the voice is right now from its own switches, its object and the global
 * pause, and ties playing to the component being enabled.
 */
#include "platform/audio/synth_source.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane {

float SynthSource::audible_gain() const {
  if (!playing_ || mute || !enabled() || !game_object().active_in_hierarchy()) return 0.0f;
  if (runtime().audio_paused() && !ignore_listener_pause) return 0.0f;
  return std::clamp(patch.gain, 0.0f, 1.0f) * std::clamp(volume, 0.0f, 1.0f);
}

void SynthSource::on_enable() {
  if (play_on_awake) play();
}

void SynthSource::on_disable() { stop(); }

}  // namespace pitlane
