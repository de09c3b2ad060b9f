#pragma once
// ShowCar: sits on each car of the gameplay scene. The car objects are named like the shop's
// chosen-car keys ("CarNumber1", ...): when the scene starts, the car whose key holds exactly 1
// stays and becomes the minimap's target; every other car hides itself.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace pitlane {

class ShowCar : public Component {
 public:
  // The object that carries the Minimap.
  Ref<GameObject> map;

  void start() override;
};

}  // namespace pitlane
