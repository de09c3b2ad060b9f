#pragma once
// CarAudio: the sounds of the player's car, on the car's object. It reads the vehicle every
// frame and drives two continuous voices, and plays one-shots for what happens to the car:
//  - the engine: revs from the wheel speed through a five-speed box (a free-revving clutch at
//    a standstill), pitch from the revs (four cylinders: two firings per turn), louder with
//    throttle;
//  - tyre squeal while the tyres slide sideways or are dragged locked (TyreSlip);
//  - an impact for each hit the damage sensor counts and for each hard contact (a change of
//    velocity within one physics step far beyond what brakes and engine can do);
//  - a chime at each checkpoint and another at the goal.
// While time stands still (pause, briefing) the car makes no sound. Nothing here needs a sound
// device: a recorded headless run computes the same values as a window. A run nobody hears
// (Runtime::heard) leaves them all be: nothing else reads them.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class AudioSource;
class CarController;
class Collider;
class Rigidbody;
class SynthSource;
class collisiondetectionscript;

class CarAudio : public Component {
 public:
  float idle_rpm = 900.0f;
  float redline_rpm = 6800.0f;
  static constexpr int kGears = 5;
  // Speed at which each gear reaches the redline.
  float gear_top_kmh[kGears] = {38, 68, 100, 135, 175};
  // Sideways speed of a tyre over the road (m/s) where squeal starts, and where it is full.
  float slip_start = 1.5f;
  float slip_full = 6.0f;
  // Velocity change in one physics step (m/s) that counts as a hard contact.
  float hard_contact_dv = 2.5f;

  Ref<SynthSource> engine;
  Ref<SynthSource> squeal;
  Ref<AudioSource> impact;
  Ref<AudioSource> chime;

  [[nodiscard]] float rpm() const { return rpm_; }
  [[nodiscard]] int gear() const { return gear_ + 1; }
  // Sliding speed of the fastest-sliding tyre, m/s (0 in the air).
  [[nodiscard]] float slip() const { return slip_; }
  [[nodiscard]] int impacts() const { return impacts_; }
  // The fundamental the engine note has at `rpm`, hertz.
  [[nodiscard]] static float engine_hz(float rpm) { return rpm / 60.0f * 2.0f; }

  void awake() override;
  void start() override;
  void fixed_update() override;
  void update() override;
  void on_trigger_enter(Collider& other) override;

 private:
  void play_impact(float strength);

  Ref<CarController> car_;
  Ref<Rigidbody> body_;
  Ref<collisiondetectionscript> damage_;
  int counted_hits_ = 0;
  int impacts_ = 0;
  float rpm_ = 0;
  float throttle_ = 0;  // smoothed
  float slip_ = 0;
  float squeal_amount_ = 0;
  int gear_ = 0;
  Vec3 last_velocity_{};
  bool have_velocity_ = false;
  float pending_impact_ = 0;   // strongest hard contact since the last frame
  float impact_cooldown_ = 0;  // seconds
};

}  // namespace pitlane
