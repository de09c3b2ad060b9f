#pragma once
// Weapon: the HUD's fire button. A shot knocks down the nearest active "Soldier" within range of
// the player's car, which counts for the kill missions exactly as running it down does.

#include "platform/engine/component.h"

namespace pitlane {

class Weapon : public Component {
 public:
  float range = 30.0f;  // metres from the car

  void Fire();
};

}  // namespace pitlane
