#pragma once
// Animation: the legacy animation player. It holds named clips, plays one at a time and
// samples it onto its object's transform every frame in scaled time (it stands still at time
// scale 0).
//
// The wrap mode of a play is the component's wrap_mode when that is not Default, else the
// clip's, else Once. play() on the clip that is already playing carries on from where it is
// (so calling it every step does not freeze a walk on its first frame); a clip that has
// stopped starts over.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/animation_clip.h"

namespace pitlane {

class Animation : public Component {
 public:
  // The default clip, played by play() and, when play_automatically is set, on start.
  std::shared_ptr<const AnimationClip> clip;
  WrapMode wrap_mode = WrapMode::Default;
  bool play_automatically = true;

  // Adds (or replaces, by name) a clip.
  void add_clip(AnimationClip clip);
  void add_clip(std::shared_ptr<const AnimationClip> clip);
  [[nodiscard]] const AnimationClip* get_clip(std::string_view name) const;
  [[nodiscard]] std::size_t clip_count() const { return clips_.size(); }

  // Plays the default clip (added to the clips if it is not there yet); false without one.
  bool play();
  // Plays a clip by name; false (and nothing changes) when there is none of that name.
  bool play(std::string_view name);
  void stop();

  [[nodiscard]] bool is_playing() const { return playing_ != nullptr; }
  [[nodiscard]] bool is_playing(std::string_view name) const;
  // Name of the clip playing, empty when none.
  [[nodiscard]] std::string_view playing_name() const;
  // Seconds since the clip started (not wrapped), and the wrapped time sampled last.
  [[nodiscard]] float time() const { return time_; }
  [[nodiscard]] float sample_time() const { return sample_time_; }
  [[nodiscard]] WrapMode playing_wrap_mode() const { return playing_mode_; }

  // The time inside a clip of `length` that a play reaches after `elapsed` seconds, and
  // whether it is still playing then.
  [[nodiscard]] static float wrap_time(WrapMode mode, float elapsed, float length, bool* still_playing);

  void start() override;
  void update() override;

 private:
  void sample(const AnimationClip& c, float t);

  std::vector<std::shared_ptr<const AnimationClip>> clips_;
  std::shared_ptr<const AnimationClip> playing_;
  WrapMode playing_mode_ = WrapMode::Once;
  float time_ = 0;
  float sample_time_ = 0;
};

}  // namespace pitlane
