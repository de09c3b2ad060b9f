#pragma once
// ChaseCamera: keeps the camera behind and above the player's car (the active object tagged
// "Car"), looking at it. It follows after everything else has moved in the frame.

#include <algorithm>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_world.h"

namespace pitlane {

class ChaseCamera : public Component {
 public:
  float distance = 10.0f;  // metres behind the car
  float height = 4.5f;     // metres above it
  float stiffness = 6.0f;  // how fast the camera catches up, per second (unscaled)

  void late_update() override;
  // Shakes the view by up to `metres`, dying away over about half a second (a hit).
  void shake(float metres) { shake_ = std::max(shake_, metres); }
  [[nodiscard]] float shaking() const { return shake_; }

 private:
  float shake_ = 0;
  float shake_time_ = 0;
  Ref<GameObject> car_;  // looked up again only when the one followed is gone or hidden
  // What lies around the car and the camera: its two rays a frame test only that.
  NearbyObjects near_{16.0f};
  PhysicsWorld* physics_ = nullptr;  // the runtime's, which outlives every component of it
  bool placed_ = false;
};

}  // namespace pitlane
