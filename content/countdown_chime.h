#pragma once
// CountdownChime: beeps through the last seconds of a mission's countdown and sounds a long
// tone when it reaches zero. It sits beside the MissionAI and listens to its timer, so it only
// sounds while the countdown is on screen and follows it through pauses and briefings.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class AudioSource;
class MissionAI;

class CountdownChime : public Component {
 public:
  // The last this many seconds beep.
  std::int32_t warn_from = 10;
  Ref<AudioSource> source;

  [[nodiscard]] int beeps() const { return beeps_; }

  void awake() override;
  void update() override;

 private:
  Ref<MissionAI> mission_;
  std::int32_t last_ = 0;
  bool seen_ = false;
  int beeps_ = 0;
};

}  // namespace pitlane
