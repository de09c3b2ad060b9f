#pragma once
// The player's cars in the gameplay scene: "CarNumber1" to "CarNumber4", each a drivable car
// tagged "Car" with a driver (tagged "Player") aboard, all on one rig. ShowCar keeps the one the
// shop recorded as chosen and hides the others.

#include <vector>

namespace pitlane {
class Transform;
class GameObject;
}  // namespace pitlane

namespace pitlane::content {

std::vector<GameObject*> build_player_cars(Transform& rig, GameObject& minimap);

}  // namespace pitlane::content
