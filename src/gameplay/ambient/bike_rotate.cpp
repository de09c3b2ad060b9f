#include "gameplay/ambient/bike_rotate.h"

#include <string>

#include "platform/engine/runtime.h"
#include "platform/ui/text.h"

namespace pitlane {

void BikeRotate::start() {
  // The label keeps its authored text until the first selection.
  if (root) position = root->transform().position();
}

void BikeRotate::Left() {
  ++currentBike;
  if (currentBike > static_cast<int>(bikes.size()) - 1) currentBike = 0;
  ActiveCurrentBike();
}

void BikeRotate::Right() {
  --currentBike;
  if (currentBike < 0) currentBike = static_cast<int>(bikes.size()) - 1;
  ActiveCurrentBike();
}

void BikeRotate::ActiveCurrentBike() {
  for (std::size_t i = 0; i < bikes.size(); ++i) {
    if (static_cast<int>(i) != currentBike) {
      if (bikes[i]) bikes[i]->transform().set_rotation(Quat::identity());
    } else if (BikeNameUI) {
      // The current vehicle keeps the spin it has.
      BikeNameUI->text = "Motorbike " + std::to_string(i + 1);
    }
  }
}

void BikeRotate::update() {
  // An empty array (or a Right on one) leaves no current vehicle to show.
  if (currentBike < 0 || currentBike >= static_cast<int>(bikes.size()) || !bikes[currentBike]) return;
  const float dt = runtime().time().delta_time;
  Transform& bike = bikes[currentBike]->transform();
  bike.rotate({0, rotateSpeed * dt, 0});
  if (!root) return;
  const Vec3 bike_at = bike.position();
  const Vec3 goal = position + Vec3{bike_at.x, 0, bike_at.z};
  float t = 10 * dt;
  if (t > 1) t = 1;
  const Vec3 from = root->transform().position();
  root->transform().set_position(from + (goal - from) * t);
}

}  // namespace pitlane
