/*
 * Turns a car's motion and pedals into one sliding speed per grounded wheel, taking the largest of
 * the sideways, braking and handbrake slides, not their sum.
 */
#include "content/tyre_slip.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

float TyreSlip::fastest() const { return *std::max_element(std::begin(wheel), std::end(wheel)); }

TyreSlip tyre_slip(const CarController& car, const Rigidbody& body) {
  TyreSlip slip;
  const Transform& t = car.transform();
  const Vec3 right = t.right();
  const Vec3 v = body.velocity();
  const Vec3 w = body.angular_velocity();
  const float lever = car.axle_half_distance;
  // A point at r from the centre moves at v + w x r. Spinning on the spot at 1 rad/s with a lever
  // of 1.3 slides both axles at 1.3 m/s.
  const float sideways[2] = {std::fabs(dot(v + cross(w, t.forward() * lever), right)),
                             std::fabs(dot(v + cross(w, t.forward() * -lever), right))};
  const float speed = std::fabs(car.forward_speed());
  // A locked wheel is dragged at the car's speed; the audible share of a braked one grows with
  // the pedal.
  const float braked = car.brake() > kLockingBrake && speed > kLockSpeed ? speed * 0.5f * car.brake() : 0.0f;
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    if (!car.wheel_on_ground(i)) continue;
    const bool rear = i >= 2;
    float s = std::max(sideways[rear ? 1 : 0], braked);
    // At 10 m/s a 0.8 pedal gives 4, the handbrake 10.
    if (rear && car.handbrake()) s = std::max(s, speed);
    slip.wheel[i] = s;
  }
  return slip;
}

}  // namespace pitlane
