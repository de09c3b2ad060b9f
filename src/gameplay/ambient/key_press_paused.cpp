#include "gameplay/ambient/key_press_paused.h"

#include "platform/engine/runtime.h"

namespace pitlane {

void KeyPressPaused::update() {
  // Only keys that went down this frame count, and the first in this order wins.
  const Input& input = runtime().input();
  if (input.get_key_down(motionSlow0)) {
    runtime().set_time_scale(0.0f);
  } else if (input.get_key_down(motionSlow1)) {
    runtime().set_time_scale(0.05f);
  } else if (input.get_key_down(motionMedium)) {
    runtime().set_time_scale(0.3f);
  } else if (input.get_key_down(motionFast)) {
    runtime().set_time_scale(1.0f);
  }
}

}  // namespace pitlane
