#include "content/car_audio.h"

#include <algorithm>
#include <cmath>

#include "content/sounds.h"
#include "content/tyre_slip.h"
#include "gameplay/collisiondetectionscript.h"
#include "gameplay/endlevel.h"
#include "gameplay/newcheckpoint.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synth_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane {

namespace {

constexpr float kMsToKmh = 3.6f;
constexpr float kRevSeconds = 0.12f;       // how fast the revs follow the wheels
constexpr float kThrottleSeconds = 0.08f;  // and the loudness the pedal
constexpr float kImpactGapSeconds = 0.2f;  // a scrape is one impact, not a buzz
constexpr float kShiftDown = 0.85f;        // of the lower gear's top speed: no hunting between two gears

float follow(float value, float target, float seconds, float dt) {
  if (!(dt > 0)) return value;
  return value + (target - value) * (1.0f - std::exp(-dt / seconds));
}

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / std::max(edge1 - edge0, 1e-4f), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void CarAudio::awake() {
  GameObject& self = game_object();
  if (auto* c = self.get_component<CarController>()) car_ = *c;
  if (auto* b = self.get_component<Rigidbody>()) body_ = *b;
  if (!engine) {
    auto& e = self.add_component<SynthSource>();
    e.patch = content::sounds::engine();
    // Mixed under the music: at full throttle a little above it, at idle well below it.
    e.volume = 0.25f;
    engine = e;
  }
  if (!squeal) {
    auto& s = self.add_component<SynthSource>();
    s.patch = content::sounds::squeal();
    s.volume = 0.6f;
    squeal = s;
  }
  if (!impact) {
    auto& i = self.add_component<AudioSource>();
    i.clip = content::sounds::impact();
    impact = i;
  }
  if (!chime) {
    auto& c = self.add_component<AudioSource>();
    c.clip = content::sounds::checkpoint_chime();
    c.volume = 0.7f;
    chime = c;
  }
  rpm_ = idle_rpm;
}

void CarAudio::start() {
  if (auto* d = game_object().get_component_in_children<collisiondetectionscript>(true)) {
    damage_ = *d;
    counted_hits_ = d->limit;
  }
}

void CarAudio::fixed_update() {
  if (!body_ || !runtime().heard()) return;
  const Vec3 v = body_->velocity();
  if (have_velocity_) {
    const float dv = (v - last_velocity_).length();
    if (dv > hard_contact_dv)
      pending_impact_ = std::max(pending_impact_, std::clamp(dv / (4.0f * hard_contact_dv), 0.2f, 1.0f));
  }
  last_velocity_ = v;
  have_velocity_ = true;
}

void CarAudio::update() {
  const Runtime& rt = runtime();
  if (!rt.heard()) return;
  const float dt = rt.time().unscaled_delta_time;
  const bool running = rt.time_scale() > 0;
  impact_cooldown_ = std::max(0.0f, impact_cooldown_ - dt);

  // Revs: the driven wheels turn the engine through the gear in use; at a crawl the clutch
  // slips and the pedal alone sets them.
  float target_rpm = idle_rpm;
  float pedal = 0;
  if (car_) {
    const float kmh = std::fabs(car_->forward_speed()) * kMsToKmh;
    while (gear_ < kGears - 1 && kmh > gear_top_kmh[gear_]) ++gear_;
    while (gear_ > 0 && kmh < gear_top_kmh[gear_ - 1] * kShiftDown) --gear_;
    const float wheel_rpm = redline_rpm * kmh / gear_top_kmh[gear_];
    pedal = std::clamp(std::fabs(car_->throttle()), 0.0f, 1.0f);
    const float free_rev = idle_rpm + pedal * (0.45f * redline_rpm - idle_rpm);
    target_rpm = std::clamp(std::max({idle_rpm, wheel_rpm, gear_ == 0 ? free_rev : 0.0f}), idle_rpm, redline_rpm);
  }
  rpm_ = follow(rpm_, target_rpm, kRevSeconds, dt);
  throttle_ = follow(throttle_, pedal, kThrottleSeconds, dt);
  if (engine) {
    engine->patch.frequency = engine_hz(rpm_);
    const float rev_share = (rpm_ - idle_rpm) / std::max(redline_rpm - idle_rpm, 1.0f);
    engine->patch.gain = running ? 0.12f + 0.22f * throttle_ + 0.06f * rev_share : 0.0f;
    engine->patch.noise_cutoff_hz = 500.0f + rpm_ * 0.25f;
  }

  // Squeal: the fastest-sliding tyre, sideways or locked.
  slip_ = body_ && car_ ? tyre_slip(*car_, *body_).fastest() : 0.0f;
  squeal_amount_ = smoothstep(slip_start, slip_full, slip_);
  if (squeal) {
    squeal->patch.gain = running ? 0.2f * squeal_amount_ : 0.0f;
    squeal->patch.frequency = 950.0f + 250.0f * squeal_amount_;
  }

  // Impacts: a hit the damage sensor counted always sounds; a hard contact unless one just did.
  if (damage_ && damage_->limit != counted_hits_) {
    const bool more = damage_->limit > counted_hits_;
    counted_hits_ = damage_->limit;
    if (more) play_impact(1.0f);
  }
  if (pending_impact_ > 0 && impact_cooldown_ <= 0) play_impact(pending_impact_);
  pending_impact_ = 0;
}

void CarAudio::play_impact(float strength) {
  ++impacts_;
  impact_cooldown_ = kImpactGapSeconds;
  if (!impact) return;
  impact->volume = std::clamp(0.2f + 0.4f * strength, 0.0f, 1.0f);
  impact->play();
}

void CarAudio::on_trigger_enter(Collider& other) {
  if (!chime || !runtime().heard()) return;
  const GameObject& o = other.game_object();
  if (o.get_component<NEWCHECKPOINT>() != nullptr) {
    chime->clip = content::sounds::checkpoint_chime();
    chime->play();
  } else if (o.get_component<endlevel>() != nullptr) {
    chime->clip = content::sounds::finish_chime();
    chime->play();
  }
}

}  // namespace pitlane
