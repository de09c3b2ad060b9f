/*
 * Each update passes the cheap checks (car ready, wait over, fast enough) before it looks up the
 * ground, then spawns one burst. The wait restarts only when a puff is thrown, so a car leaving
 * the road raises dust without delay.
 */
#include "content/wheel_dust.h"

#include <cmath>

#include "content/burst.h"
#include "content/level_world.h"
#include "platform/engine/runtime.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane {

namespace {

Color dust_of(Surface s) {
  switch (s) {
    case Surface::Sand:
      return {0.85f, 0.68f, 0.45f, 1};
    case Surface::Snow:
      return {0.92f, 0.94f, 1, 1};
    case Surface::Verge:
      return {0.6f, 0.52f, 0.38f, 1};
    default:
      return {0.45f, 0.5f, 0.3f, 1};  // grass and earth
  }
}

}  // namespace

void WheelDust::update() {
  CarController* c = car.get();
  if (c == nullptr || !c->is_ready()) return;
  wait_ -= runtime().time().delta_time;
  if (wait_ > 0) return;
  const float kmh = std::abs(c->speed_kmh());
  if (kmh < kMinSpeedKmh) return;
  const LevelWorld* world = world_.get();
  // Searches again when the remembered world is gone or switched off.
  if (world == nullptr || !world->game_object().active_in_hierarchy()) {
    world_ = runtime().find_object_of_type<LevelWorld>();
    world = world_.get();
  }
  if (world == nullptr) return;
  // Samples the ground 1.6 m behind the car's position, towards the rear wheels.
  const Vec3 at = c->transform().position() - c->transform().forward() * 1.6f;
  const Surface surface = world->surface_at(at);
  if (surface == Surface::Asphalt || surface == Surface::Kerb) return;
  wait_ = kEvery;
  BurstLook look;
  look.pieces = 4;
  look.speed = 1.5f;
  // At 50 km/h this is 2.5.
  look.up = 1.5f + kmh * 0.02f;
  look.gravity = -3;
  look.size = 0.35f;
  look.grow = 1.2f;
  look.lifetime = 0.7f;
  look.color = dust_of(surface);
  look.color_end = dust_of(surface);
  // The running count gives successive puffs different seeds: 138, then 269.
  Burst::spawn(runtime(), "Dust", {at.x, 0.3f, at.z}, look, static_cast<unsigned>(++puffs_) * 131u + 7u);
}

}  // namespace pitlane
