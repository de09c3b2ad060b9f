#pragma once
// BikeRotate: a showroom turntable. Left and Right step through `bikes` (wrapping at both ends),
// the label names the current one ("Motorbike 1" for the first), the current vehicle spins
// about its own up axis, and the rig `root` slides over to it. `root` must not be an ancestor
// of the vehicles, since its goal is taken from the current vehicle's position.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Text;

class BikeRotate : public Component {
 public:
  float rotateSpeed = 10;  // degrees per second of scaled time
  Ref<Text> BikeNameUI;
  Ref<GameObject> root;
  std::vector<Ref<GameObject>> bikes;
  int currentBike = 0;
  Vec3 position{};  // run time: where `root` stood at start

  void start() override;
  void update() override;

  void Left();
  void Right();
  void ActiveCurrentBike();
};

}  // namespace pitlane
