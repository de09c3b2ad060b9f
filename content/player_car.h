#pragma once
// The player's cars in the gameplay scene: "CarNumber1" to "CarNumber4", each a drivable car
// tagged "Car" with a driver (tagged "Player") aboard, all on one rig, set up from the car
// table. ShowCar keeps the one the shop recorded as chosen and hides the others.

#include <vector>

namespace pitlane {
class Transform;
class GameObject;
class CarController;
}  // namespace pitlane

namespace pitlane::content {

struct CarSpec;

std::vector<GameObject*> build_player_cars(Transform& rig, GameObject& minimap);

// Sets a car's chassis, wheels and handling from its table row (tests build cars with it too).
void configure_car(CarController& drive, const CarSpec& spec);

}  // namespace pitlane::content
