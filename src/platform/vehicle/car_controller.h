#pragma once
// CarController: a drivable car on Bullet's raycast vehicle. The car's object is the chassis:
// it needs a BoxCollider and a Rigidbody, and adds them (with chassis_size and mass) when the
// scene did not. Because the chassis is an ordinary collider, the car enters trigger volumes
// (the goal, checkpoints) like any other body.
//
// Local frame: +Z forward, +Y up, +X right; the origin is the centre of mass. Four wheels hang
// below the corners of the wheel base; the rear pair drives, the front pair steers.
//
// Input, read once per physics step: set_input() from scripts, plus, when player_input holds,
// the keyboard (W / Up accelerate, S / Down brake then reverse, A / Left and D / Right steer,
// Space brakes) and the input axes "Vertical" and "Horizontal" (on-screen controls, gamepad).
// The sum is clamped. Driving advances only in physics steps, so it stops at time scale 0.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

class CarController : public Component {
 public:
  CarController();
  ~CarController() override;

  bool player_input = true;

  // Chassis made when the scene gave none.
  Vec3 chassis_size{1.8f, 0.6f, 4.0f};
  Vec3 chassis_center{0, 0.25f, 0};
  float mass = 1000.0f;  // kilograms

  // Wheels.
  float wheel_radius = 0.4f;
  float wheel_width = 0.3f;
  float track_half_width = 0.8f;    // x of the wheel centres
  float axle_half_distance = 1.3f;  // z of the front (+) and rear (-) axles
  float connection_height = 0.0f;   // y where the suspension meets the chassis
  float suspension_rest_length = 0.4f;
  float suspension_stiffness = 30.0f;  // per unit of chassis mass
  float suspension_damping = 2.3f;
  float suspension_compression = 4.4f;
  float friction_slip = 2.5f;
  float roll_influence = 0.1f;

  // Driving.
  float max_engine_force = 3000.0f;  // newtons per driven wheel at full throttle
  float max_brake = 60.0f;           // Bullet brake impulse per wheel at full brake
  float rolling_resistance = 1.5f;   // brake impulse per wheel when coasting
  float max_steer_degrees = 30.0f;
  float steer_speed = 5.0f;      // full lock per second, in units of the steer input
  float max_speed_kmh = 160.0f;  // the engine stops pushing above this

  // Script input: throttle -1..1 (negative reverses), steer -1..1 (positive turns right),
  // brake 0..1. Kept until changed.
  void set_input(float throttle, float steer, float brake);

  // Chassis speed, kilometres per hour, never negative.
  [[nodiscard]] float speed_kmh() const;
  // Speed along the car's forward axis, metres per second (negative when reversing).
  [[nodiscard]] float forward_speed() const;
  // The inputs in effect at the last physics step.
  [[nodiscard]] float throttle() const { return applied_throttle_; }
  [[nodiscard]] float steer() const { return applied_steer_; }
  [[nodiscard]] float brake() const { return applied_brake_; }

  // Wheels for drawing: 0 front left, 1 front right, 2 rear left, 3 rear right.
  static constexpr int kWheelCount = 4;
  [[nodiscard]] Vec3 wheel_position(int i) const;
  [[nodiscard]] Quat wheel_rotation(int i) const;
  [[nodiscard]] bool wheel_on_ground(int i) const;
  [[nodiscard]] bool is_ready() const;  // the vehicle has been built

  void awake() override;
  void fixed_update() override;
  void on_disable() override;

 private:
  struct Vehicle;
  void build_vehicle(void* body);
  std::unique_ptr<Vehicle> vehicle_;
  float input_throttle_ = 0;
  float input_steer_ = 0;
  float input_brake_ = 0;
  float applied_throttle_ = 0;
  float applied_steer_ = 0;
  float applied_brake_ = 0;
};

}  // namespace pitlane
