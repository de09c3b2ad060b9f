#include "content/player_car.h"

#include <string>

#include "content/car_audio.h"
#include "content/world_kit.h"
#include "gameplay/ambient/show_car.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane::content {

namespace {

struct CarLook {
  Color body;
  Vec3 size;  // chassis extents
};

constexpr CarLook kLooks[4] = {
    {{0.85f, 0.15f, 0.12f, 1}, {1.8f, 0.8f, 4.0f}},
    {{0.1f, 0.45f, 0.9f, 1}, {1.8f, 0.7f, 4.2f}},
    {{0.2f, 0.7f, 0.25f, 1}, {2.1f, 1.0f, 4.6f}},
    {{0.15f, 0.15f, 0.18f, 1}, {1.9f, 0.6f, 4.4f}},
};

}  // namespace

std::vector<GameObject*> build_player_cars(Transform& rig, GameObject& minimap) {
  std::vector<GameObject*> cars;
  for (int i = 0; i < 4; ++i) {
    const CarLook& look = kLooks[i];
    // Named after its store key: ShowCar keeps the car whose key holds exactly 1.
    GameObject& car = make_shape(&rig, "CarNumber" + std::to_string(i + 1), {0, 0, 0}, look.size,
                                 plain(MeshKind::Box, look.body), Body::Solid);
    car.set_tag("Car");
    auto& drive = car.add_component<CarController>();
    drive.player_input = true;
    drive.chassis_size = look.size;
    drive.chassis_center = {0, 0, 0};
    drive.track_half_width = look.size.x * 0.5f - 0.15f;
    drive.axle_half_distance = look.size.z * 0.5f - 0.7f;
    drive.connection_height = -look.size.y * 0.5f + 0.15f;
    car.add_component<Rigidbody>().mass = drive.mass;
    car.add_component<CarAudio>();
    make_shape(&car.transform(), "Cabin", {0, look.size.y * 0.8f, -0.3f},
               {look.size.x * 0.85f, look.size.y * 0.7f, look.size.z * 0.45f},
               plain(MeshKind::Box, {0.7f, 0.85f, 1, 1}));
    // The driver rides along: the bomb's blast is measured from the object tagged "Player".
    make_point(&car.transform(), "Driver", {0, look.size.y, -0.3f}).set_tag("Player");
    car.add_component<ShowCar>().map = minimap;
    cars.push_back(&car);
  }
  return cars;
}

}  // namespace pitlane::content
