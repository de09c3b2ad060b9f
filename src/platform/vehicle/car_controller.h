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
// Space the handbrake), the input axes "Vertical" and "Horizontal" (gamepad) and the on-screen
// controls (DriveInput). The sum is clamped. Driving advances only in physics steps, so it
// stops at time scale 0.
//
// What slows the car: air drag (drag_coefficient * v^2), rolling drag of the ground under each
// wheel (GroundSurface; asphalt when the ground has none), engine braking on the driven wheels
// whenever the throttle is off, and the brakes. Grip is the car's friction_slip times the
// ground's grip factor, per wheel. The steering lock falls with speed, and an anti-roll force
// keeps the body level through corners, so a held full lock at top speed slides instead of
// rolling; a kerb, a rock or a crash can still turn it over.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/vehicle/ground_surface.h"

namespace pitlane {

class Collider;
class Rigidbody;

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
  float friction_slip = 2.5f;  // tyre grip on asphalt
  float roll_influence = 0.1f;
  float anti_roll = 4.0f;  // anti-roll force per metre of left/right travel difference, per kg

  // Driving.
  float max_engine_force = 3000.0f;  // newtons per driven wheel at full throttle
  float max_speed_kmh = 160.0f;      // the engine fades out towards this
  float max_reverse_kmh = 25.0f;
  float brake_deceleration = 11.0f;  // m/s^2 the brakes ask for at full pedal (grip permitting)
  float engine_braking = 1.3f;       // m/s^2 from the driven wheels while the throttle is off
  float drag_coefficient = 0.42f;    // newtons per (m/s)^2
  float handbrake_grip = 0.45f;      // rear grip left while the handbrake locks the rear wheels
  float max_steer_degrees = 34.0f;   // lock when standing
  float steer_falloff_kmh = 70.0f;   // the lock halves at this speed
  float steer_speed = 5.0f;          // full lock per second, in units of the steer input

  // Script input: throttle -1..1 (negative reverses), steer -1..1 (positive turns right),
  // brake 0..1. Kept until changed.
  void set_input(float throttle, float steer, float brake);
  void set_handbrake(bool on) { input_handbrake_ = on; }

  // Chassis speed, kilometres per hour, never negative.
  [[nodiscard]] float speed_kmh() const;
  // Speed along the car's forward axis, metres per second (negative when reversing).
  [[nodiscard]] float forward_speed() const;
  // The inputs in effect at the last physics step (brake includes braking by reverse throttle).
  [[nodiscard]] float throttle() const { return applied_throttle_; }
  [[nodiscard]] float steer() const { return applied_steer_; }
  [[nodiscard]] float brake() const { return applied_brake_; }
  [[nodiscard]] bool handbrake() const { return applied_handbrake_; }
  // Steering angle of the front wheels at the last step, degrees (positive right).
  [[nodiscard]] float steer_angle_degrees() const { return applied_angle_; }

  // Wheels for drawing: 0 front left, 1 front right, 2 rear left, 3 rear right.
  static constexpr int kWheelCount = 4;
  [[nodiscard]] Vec3 wheel_position(int i) const;
  [[nodiscard]] Quat wheel_rotation(int i) const;
  [[nodiscard]] bool wheel_on_ground(int i) const;
  // Where wheel i touched the ground at the last step (world space) and the ground's normal
  // there; on_ground false (and point its centre) while it hangs in the air.
  struct WheelContact {
    bool on_ground = false;
    Vec3 point;
    Vec3 normal{0, 1, 0};
  };
  [[nodiscard]] WheelContact wheel_contact(int i) const;
  // What wheel i stood on at the last step (asphalt when in the air).
  [[nodiscard]] Surface wheel_surface(int i) const;
  [[nodiscard]] bool is_ready() const;  // the vehicle has been built

  // Stops the car where it is: no speed, no spin, steering centred.
  void stop();

  void awake() override;
  void fixed_update() override;
  void on_disable() override;

 private:
  struct Vehicle;
  // The chassis body, found once: a step reads it several times.
  [[nodiscard]] Rigidbody* rigidbody() const;
  void build_vehicle(void* body);
  void read_surfaces();
  void apply_anti_roll();
  void hold_still(float dt);
  std::unique_ptr<Vehicle> vehicle_;
  float input_throttle_ = 0;
  float input_steer_ = 0;
  float input_brake_ = 0;
  bool input_handbrake_ = false;
  float applied_throttle_ = 0;
  float applied_steer_ = 0;
  float applied_brake_ = 0;
  bool applied_handbrake_ = false;
  float applied_angle_ = 0;
  Surface surfaces_[kWheelCount] = {};
  // The ground each wheel stood on at the last step and its GroundSurface, so a wheel that
  // stays on the same ground does not look the component up again.
  struct GroundSeen {
    const Collider* collider = nullptr;
    Ref<GroundSurface> surface;
  };
  GroundSeen ground_seen_[kWheelCount];
  mutable Ref<Rigidbody> rigidbody_;
};

}  // namespace pitlane
