#include "content/burst.h"

#include <algorithm>
#include <cmath>

#include "content/world_kit.h"
#include "platform/engine/runtime.h"
#include "platform/render/renderer.h"

namespace pitlane {

namespace {

// Deterministic spread from the seed: the same burst flies the same way in every run.
float unit(unsigned& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>((state >> 8) & 0xFFFFu) / 65535.0f;
}

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

Burst& Burst::spawn(Runtime& rt, std::string name, Vec3 at, const BurstLook& look, unsigned seed) {
  GameObject& o = rt.create_object(std::move(name));
  o.transform().set_position(at);
  auto& burst = o.add_component<Burst>();
  burst.look = look;
  burst.seed = seed;
  return burst;
}

void Burst::start() {
  unsigned state = seed * 2654435761u + 1u;
  for (int i = 0; i < look.pieces; ++i) {
    const float a = unit(state) * 6.2831853f;
    const float s = look.speed * (0.35f + 0.65f * unit(state));
    const Vec3 v{std::cos(a) * s, look.up * (0.5f + unit(state)), std::sin(a) * s};
    GameObject& piece = content::make_shape(&transform(), "Piece", {0, 0, 0}, {look.size, look.size, look.size},
                                            content::plain(MeshKind::Box, look.color));
    auto* r = piece.get_component<Renderer>();
    if (r != nullptr) r->cast_shadows = false;
    pieces_.push_back({piece, v, r});
  }
}

void Burst::update() {
  const float dt = runtime().time().delta_time;
  age_ += dt;
  const float t = std::clamp(age_ / std::max(look.lifetime, 0.01f), 0.0f, 1.0f);
  // What every piece shares this frame, worked out once: the ground under the burst (in its
  // own space), a piece's edge and its colour.
  // The pieces only show in a picture: a run nobody sees keeps the burst for as long as it
  // lasts, its pieces where they started.
  if (!runtime().presents()) {
    if (t >= 1.0f) runtime().destroy(game_object());
    return;
  }
  const float ground = -transform().position().y + 0.05f;
  const float edge = std::max(0.0f, (look.size + look.grow * age_) * (1.0f - t * t));
  const Color color = mix(look.color, look.color_end, t);
  for (Piece& p : pieces_) {
    GameObject* o = p.object.get();
    if (o == nullptr) continue;
    p.velocity.y += look.gravity * dt;
    Vec3 at = o->transform().local_position() + p.velocity * dt;
    // The ground stops what falls: pieces settle instead of sinking through the road.
    if (at.y < ground) {
      at.y = ground;
      p.velocity = p.velocity * 0.4f;
      p.velocity.y = 0;
    }
    o->transform().set_local_position(at);
    if (Renderer* r = p.renderer.get()) {
      r->size = {edge, edge, edge};
      r->material.color = color;
    }
  }
  if (t >= 1.0f) runtime().destroy(game_object());
}

}  // namespace pitlane
