#include "content/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane {

void EngineSound::update() {
  CarController* c = car.get();
  if (c == nullptr) return;
  const float top = std::max(c->max_speed_kmh, 1.0f);
  const float share = std::clamp(std::abs(c->speed_kmh()) / top, 0.0f, 1.0f);
  const float throttle = std::clamp(std::abs(c->throttle()), 0.0f, 1.0f);
  if (AudioSource* e = engine.get()) {
    // Revs climb through each gear and drop at the change: a saw over four gears on top of the
    // overall rise keeps the note from sounding like a siren.
    const float gear = std::fmod(share * 4.0f, 1.0f);
    e->pitch = kIdlePitch + (kTopPitch - kIdlePitch) * (0.7f * share + 0.3f * gear) + 0.15f * throttle;
    e->volume = 0.18f + 0.3f * throttle + 0.1f * share;
  }
  if (AudioSource* t = tyres.get()) {
    float sideways = 0;
    if (const auto* body = c->game_object().get_component<Rigidbody>()) {
      sideways = std::abs(dot(body->velocity(), c->transform().right()));
    }
    const float slide = std::clamp((sideways - kSlideSpeed) / 6.0f, 0.0f, 1.0f);
    t->volume = 0.5f * slide;
    t->mute = slide <= 0.0f;
  }
}

}  // namespace pitlane
