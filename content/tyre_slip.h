#pragma once
// TyreSlip: how fast each tyre of a car slides over the ground, the one answer the tyre squeal
// and the skid marks both go by. A tyre slides sideways when the car yaws or drifts faster than
// its grip lets it follow (measured across the car at its axle: a yawing car slides at its ends
// more than at its middle), and lengthways when its wheel is held locked: under hard braking
// every wheel, under the handbrake the rear pair.

#include "platform/vehicle/car_controller.h"

namespace pitlane {

class Rigidbody;

struct TyreSlip {
  // Metres per second, per wheel in CarController's order (front left, front right, rear left,
  // rear right); 0 for a wheel in the air.
  float wheel[CarController::kWheelCount] = {};

  [[nodiscard]] float fastest() const;
};

// Braking harder than this (pedal 0..1) above kLockSpeed locks the wheels.
inline constexpr float kLockingBrake = 0.6f;
inline constexpr float kLockSpeed = 4.0f;  // m/s

[[nodiscard]] TyreSlip tyre_slip(const CarController& car, const Rigidbody& body);

}  // namespace pitlane
