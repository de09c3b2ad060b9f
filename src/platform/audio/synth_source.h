#pragma once
// SynthSource: a continuous synthesized voice on an object (an engine, tyres on tarmac). The
// game changes `patch` (pitch, loudness, colour) as often as it likes, typically every frame;
// the front end's mixer renders the voice and glides to each new setting, so nothing clicks.
// Like AudioSource it is silent while stopped, muted, disabled, or held by the global audio
// pause (unless it ignores that pause); headless runs keep the same state without a device.

#include "platform/audio/synth.h"
#include "platform/engine/component.h"

namespace pitlane {

class SynthSource : public Component {
 public:
  synth::Patch patch;
  float volume = 1.0f;  // 0..1, on top of patch.gain
  bool mute = false;
  bool ignore_listener_pause = false;
  bool play_on_awake = true;

  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  [[nodiscard]] bool is_playing() const { return playing_; }
  // The loudness (0..1) the mix gives the voice now: patch.gain * volume while the voice is
  // heard, 0 while it is not.
  [[nodiscard]] float audible_gain() const;

  void on_enable() override;
  void on_disable() override;

 private:
  bool playing_ = false;
};

}  // namespace pitlane
