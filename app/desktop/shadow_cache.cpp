#include "app/desktop/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/game_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"

namespace pitlane::app {

namespace {

// Records of renderers not seen for this many frames are dropped (they are gone, or far away
// and met again as new).
constexpr std::int64_t kForgetAfter = 600;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  // splitmix64's finaliser over the running value: every bit of v reaches every bit of h.
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

std::uint64_t mix(std::uint64_t h, float v) {
  // The bits, not the value: the browser build's library has no std::bit_cast.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return mix(h, static_cast<std::uint64_t>(bits));
}

// What the map shows of a caster: where it is, how big, turned how, which shape.
std::uint64_t pose_of(const Renderer& r, const Bounds& b) {
  const Quat q = r.transform().rotation();
  std::uint64_t h = 0;
  for (const float v :
       {b.centre.x, b.centre.y, b.centre.z, b.radius, q.x, q.y, q.z, q.w, r.size.x, r.size.y, r.size.z}) {
    h = mix(h, v);
  }
  h = mix(h, static_cast<std::uint64_t>(r.mesh));
  h = mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(r.custom_mesh.get())));
  h = mix(h, r.custom_mesh ? r.custom_mesh->revision : 0);
  h = mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(r.far_mesh.get())));
  return h;
}

enum class Mover { No, Physics, Car };

// Cars never stand still long enough to be worth keeping; a body the physics moves is watched
// from its first frame, so a crate that comes to rest is kept once it has settled.
Mover mover_kind(const Renderer& r) {
  Mover kind = Mover::No;
  for (const Transform* t = &r.transform(); t != nullptr; t = t->parent()) {
    const GameObject& o = t->game_object();
    if (o.tag() == "Car") return Mover::Car;
    if (const auto* body = o.get_component<Rigidbody>(); body != nullptr && !body->is_kinematic) kind = Mover::Physics;
  }
  return kind;
}

bool overlap(const TexelRect& a, const TexelRect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

}  // namespace

bool texel_rect(const ShadowFit& fit, int map_size, const Bounds& bounds, TexelRect& out) {
  if (fit.texel <= 0 || map_size <= 0) return false;
  const Vec3 p = fit.view_projection.transform_point(bounds.centre);
  const float size = static_cast<float>(map_size);
  const float u = (p.x * 0.5f + 0.5f) * size;
  const float v = (p.y * 0.5f + 0.5f) * size;
  const float r = bounds.radius / fit.texel;
  // A texel of room: a triangle's edge through a texel's centre writes that texel.
  const int x0 = std::max(0, static_cast<int>(std::floor(u - r)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(v - r)) - 1);
  const int x1 = std::min(map_size, static_cast<int>(std::ceil(u + r)) + 1);
  const int y1 = std::min(map_size, static_cast<int>(std::ceil(v + r)) + 1);
  if (x1 <= x0 || y1 <= y0) return false;
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool pack_patches(const std::vector<TexelRect>& rects, int keep_size, std::vector<ShadowPatch>& out) {
  out.clear();
  std::vector<TexelRect> merged(rects);
  // Parts of one car overlap: one patch holds them all.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < merged.size() && !again; ++i) {
      for (std::size_t j = i + 1; j < merged.size(); ++j) {
        if (!overlap(merged[i], merged[j])) continue;
        TexelRect& a = merged[i];
        const TexelRect& b = merged[j];
        const int x1 = std::max(a.x + a.w, b.x + b.w);
        const int y1 = std::max(a.y + a.h, b.y + b.h);
        a.x = std::min(a.x, b.x);
        a.y = std::min(a.y, b.y);
        a.w = x1 - a.x;
        a.h = y1 - a.y;
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(j));
        again = true;
        break;
      }
    }
  }
  // Shelves, tallest first.
  std::sort(merged.begin(), merged.end(), [](const TexelRect& a, const TexelRect& b) { return a.h > b.h; });
  int x = 0;
  int y = 0;
  int shelf = 0;
  for (const TexelRect& r : merged) {
    if (r.w > keep_size || r.h > keep_size) return false;
    if (x + r.w > keep_size) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (y + r.h > keep_size) return false;
    out.push_back({r.x, r.y, r.w, r.h, x, y});
    x += r.w;
    shelf = std::max(shelf, r.h);
  }
  return true;
}

bool ShadowCache::holds(const ShadowFit& needed) const {
  const LightAxes axes = light_axes(light_);
  const Vec3 d = needed.centre - fit_.centre;
  const float room = fit_.radius - needed.radius;
  // The map's box (its depth range included) around the needed sphere's box.
  return std::abs(dot(d, axes.x)) <= room && std::abs(dot(d, axes.y)) <= room && std::abs(dot(d, axes.z)) <= room;
}

bool ShadowCache::update(const ShadowFit& needed, Vec3 light_direction, float margin, int map_size,
                         const std::vector<Renderer*>& renderers, std::int64_t frame, std::uint64_t map_serial) {
  margin = std::max(margin, 0.0f);
  const bool same_setup = valid_ && map_size == size_ && margin == margin_ && light_direction.x == light_.x &&
                          light_direction.y == light_.y && light_direction.z == light_.z && map_serial == serial_;
  light_ = light_direction;
  const bool moved = !same_setup || !holds(needed);
  if (moved) fit_ = fit_shadow_sphere(needed.centre, needed.radius + margin, light_direction, map_size);
  size_ = map_size;
  margin_ = margin;

  const Frustum box(fit_.view_projection);
  kept_.clear();
  moving_.clear();
  std::uint64_t hash = 0;
  for (Renderer* r : renderers) {
    if (!r->enabled() || !r->cast_shadows) continue;
    const Bounds b = bounds_of(*r);
    if (!box.sees(b.centre, b.radius)) continue;
    const std::uint64_t pose = pose_of(*r, b);
    auto [it, fresh] = seen_.try_emplace(r);
    Seen& s = it->second;
    if (fresh) {
      const Mover kind = mover_kind(*r);
      s.pose = pose;
      s.always_moving = kind == Mover::Car;
      s.changed = kind == Mover::Physics ? frame : frame - kSettleFrames - 1;
    } else if (pose != s.pose) {
      s.pose = pose;
      s.changed = frame;
    }
    s.seen = frame;
    if (s.always_moving || frame - s.changed <= kSettleFrames) {
      moving_.push_back(r);
    } else {
      kept_.push_back(r);
      // Order-free: the same casters in any order give the same sum.
      hash += mix(pose, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(r)));
    }
  }
  hash = mix(hash, static_cast<std::uint64_t>(kept_.size()));

  if (frame - swept_ >= kForgetAfter || frame < swept_) {
    swept_ = frame;
    std::erase_if(seen_, [&](const auto& e) { return frame - e.second.seen > kForgetAfter || e.second.seen > frame; });
  }

  const bool redraw = moved || hash != kept_hash_;
  if (redraw) {
    kept_hash_ = hash;
    valid_ = false;  // until kept_drawn
    ++redraws_;
  }
  return redraw;
}

void ShadowCache::kept_drawn(std::uint64_t map_serial) {
  serial_ = map_serial;
  valid_ = true;
}

}  // namespace pitlane::app
