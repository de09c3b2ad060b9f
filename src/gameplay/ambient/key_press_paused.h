#pragma once
// KeyPressPaused: a debugging aid that sets the process-wide time scale from four keys of the
// number row (stop, very slow, slow, normal). The scale stays until something else sets it.

#include "platform/engine/component.h"
#include "platform/engine/input.h"

namespace pitlane {

class KeyPressPaused : public Component {
 public:
  KeyCode motionSlow0 = KeyCode::Alpha7;   // time scale 0
  KeyCode motionSlow1 = KeyCode::Alpha8;   // 0.05
  KeyCode motionMedium = KeyCode::Alpha9;  // 0.3
  KeyCode motionFast = KeyCode::Alpha0;    // 1

  void update() override;
};

}  // namespace pitlane
