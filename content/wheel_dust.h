#pragma once
// WheelDust: a car driving off the road throws up dust (or sand, or snow) from its rear wheels,
// more the faster it goes; on the road it throws none. It reads the surface from the active
// level's generated world.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class CarController;
class LevelWorld;

class WheelDust : public Component {
 public:
  Ref<CarController> car;
  static constexpr float kMinSpeedKmh = 15.0f;
  static constexpr float kEvery = 0.12f;  // seconds between puffs at speed

  void update() override;
  [[nodiscard]] int puffs() const { return puffs_; }

 private:
  float wait_ = 0;
  int puffs_ = 0;
  // The level's world, found once: looking it up scans every object of the scene.
  Ref<LevelWorld> world_;
};

}  // namespace pitlane
