#pragma once
// What the player sees when something happens on the course (the car's CarAudio makes the
// chimes and knocks that go with them):
//  - GateCelebration, on a checkpoint or the goal: the car passing through it throws up a burst
//    of coloured pieces (from a root object: the gate itself hides at once);
//  - HitFeedback, on a car's damage sensor: whatever counts as a hit throws sparks and shakes
//    the chase camera.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

class Collider;

class GateCelebration : public Component {
 public:
  Color color{0.1f, 0.8f, 0.95f, 1};
  void on_trigger_enter(Collider& other) override;

 private:
  int bursts_ = 0;
};

class HitFeedback : public Component {
 public:
  static constexpr float kShake = 0.45f;  // metres of camera shake at the moment of a hit
  void on_trigger_enter(Collider& other) override;

 private:
  int hits_ = 0;
};

}  // namespace pitlane
