#pragma once
// CountdownBeeper: the countdown's voice. It watches the timer label: a tick for each of the
// last five seconds and a low tone when time runs out, so the player hears the clock without
// looking up from the road.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Text;
class AudioSource;

class CountdownBeeper : public Component {
 public:
  Ref<Text> timer;
  Ref<AudioSource> tick;  // the last seconds
  Ref<AudioSource> end;   // zero

  static constexpr int kWarnFrom = 5;

  void update() override;

 private:
  std::string heard_;
};

}  // namespace pitlane
