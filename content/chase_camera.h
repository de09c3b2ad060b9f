#pragma once
// ChaseCamera: keeps the camera behind and above the player's car (the active object tagged
// "Car"), looking at it. It follows after everything else has moved in the frame.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class ChaseCamera : public Component {
 public:
  float distance = 10.0f;  // metres behind the car
  float height = 4.5f;     // metres above it
  float stiffness = 6.0f;  // how fast the camera catches up, per second (unscaled)

  void late_update() override;

 private:
  Ref<GameObject> car_;  // looked up again only when the one followed is gone or hidden
  bool placed_ = false;
};

}  // namespace pitlane
