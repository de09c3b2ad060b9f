#pragma once
// EngineSound: a car's engine note and tyre squeal. The note rises with the car's speed (the
// revs through the gears, roughly) and swells with the throttle; the tyres squeal when the car
// slides sideways. Both loop on the car's own sources; an inactive car is silent with them.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class AudioSource;
class CarController;

class EngineSound : public Component {
 public:
  Ref<CarController> car;
  Ref<AudioSource> engine;
  Ref<AudioSource> tyres;

  static constexpr float kIdlePitch = 0.8f;
  static constexpr float kTopPitch = 2.6f;    // at the car's top speed
  static constexpr float kSlideSpeed = 3.0f;  // m/s sideways where the tyres start to squeal

  void update() override;
};

}  // namespace pitlane
