/*
 * Turns each row of the built-in car table into a box-shaped car with a cabin, a driver point,
 * sound and physics, all starting at the same spot on one rig. configure_car copies the row into
 * the CarController and derives the wheel layout from the body size. It must run before the
 * Rigidbody takes its mass, which is read back from the controller. The returned pointers follow
 * table order.
 */
#include "content/player_car.h"

#include <string>

#include "content/car_audio.h"
#include "content/car_table.h"
#include "content/world_kit.h"
#include "gameplay/ambient/show_car.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane::content {

void configure_car(CarController& drive, const CarSpec& spec) {
  const Vec3 size = spec.size;
  drive.chassis_size = size;
  drive.chassis_center = {0, 0, 0};
  // The wheel layout is inset from the body: a car 2 wide, 1 high and 4 long gets wheels 0.85 to
  // each side and 1.3 to front and rear, connected at -0.35, which is 0.15 above its underside.
  drive.track_half_width = size.x * 0.5f - 0.15f;
  drive.axle_half_distance = size.z * 0.5f - 0.7f;
  drive.connection_height = -size.y * 0.5f + 0.15f;
  drive.mass = spec.mass;
  drive.max_engine_force = spec.engine_force;
  drive.max_speed_kmh = spec.top_speed;
  drive.friction_slip = spec.grip;
  drive.brake_deceleration = spec.brake;
  drive.drag_coefficient = spec.drag;
}

std::vector<GameObject*> build_player_cars(Transform& rig, GameObject& minimap) {
  std::vector<GameObject*> cars;
  for (const CarSpec& spec : builtin_car_table().cars) {
    const Vec3 size = spec.size;
    // Named after its store key: ShowCar keeps the car whose key holds exactly 1.
    GameObject& car = make_shape(&rig, "CarNumber" + std::to_string(spec.number), {0, 0, 0}, size,
                                 plain(MeshKind::Box, spec.color), Body::Solid);
    car.set_tag("Car");
    auto& drive = car.add_component<CarController>();
    drive.player_input = true;
    configure_car(drive, spec);
    car.add_component<Rigidbody>().mass = drive.mass;
    car.add_component<CarAudio>();
    // The cabin's bottom is at 0.8 - 0.35 = 0.45 of the body height, just under the body's top at
    // 0.5, so no gap shows.
    make_shape(&car.transform(), "Cabin", {0, size.y * 0.8f, -0.3f}, {size.x * 0.85f, size.y * 0.7f, size.z * 0.45f},
               plain(MeshKind::Box, {0.7f, 0.85f, 1, 1}));
    // The driver rides along: the bomb's blast is measured from the object tagged "Player".
    make_point(&car.transform(), "Driver", {0, size.y, -0.3f}).set_tag("Player");
    car.add_component<ShowCar>().map = minimap;
    cars.push_back(&car);
  }
  return cars;
}

}  // namespace pitlane::content
