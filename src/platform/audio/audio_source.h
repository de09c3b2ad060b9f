#pragma once
// AudioSource: plays a clip from its object. Playback is tracked by time, not by a sound
// device, so headless runs and tests see the same state as a windowed game: a source plays
// for the clip's length in unscaled time (sound does not slow down with the time scale), and
// stands still while the global audio pause (Runtime::audio_paused) is on, unless it ignores
// that pause. The front end mixes what is playing at play_position().
//
// Sources may be added at run time (add_component<AudioSource>()); play_on_awake starts the
// clip whenever the source is enabled.

#include <memory>

#include "platform/engine/component.h"

namespace pitlane {

class AudioClip;

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool play_on_awake = false;
  bool ignore_listener_pause = false;
  bool mute = false;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback speed factor

  // Starts the clip from its beginning, also when it is already playing. Without a clip
  // nothing plays (but the press is still counted).
  void play();
  void stop();
  // Holds the position; play() restarts, unpause() resumes.
  void pause();
  void unpause();

  [[nodiscard]] bool is_playing() const;
  // Seconds into the clip.
  [[nodiscard]] float play_position() const { return position_; }
  // How many times play() was called on this source.
  [[nodiscard]] int play_count() const { return play_count_; }

  void on_enable() override;
  void on_disable() override;
  void update() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  float position_ = 0;
  int play_count_ = 0;
  long long started_frame_ = -1;  // the frame play() ran in: that frame's time came before it
};

}  // namespace pitlane
