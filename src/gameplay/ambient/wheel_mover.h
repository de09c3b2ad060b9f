#pragma once
// WheelMover: spins its object about the chosen local axes by a fixed angle every frame. The
// turn is per frame, not per second, so it follows the frame rate and keeps going at time
// scale 0 (a showroom wheel that never stops).

#include "platform/engine/component.h"

namespace pitlane {

class WheelMover : public Component {
 public:
  float turnSpeed = 10;  // degrees per frame about each selected axis
  bool X = false;
  bool Y = false;
  bool Z = false;
  float direction = 1;  // -1 turns the other way

  void update() override;
};

}  // namespace pitlane
