/*
 * Sorts the renderers of a scene into the lists one view draws from. DrawList::build puts each
 * enabled renderer through the frustum and distance tests, using its bounding sphere, then tries
 * the destinations in a fixed order: transparent, ground, batch, single. Batch candidates wait in
 * keyed_ until sorting has brought equal keys together. The items keep plain pointers to the
 * renderers, so the lists must not be used after a renderer in them is destroyed.
 */
#include "app/desktop/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/render/renderer.h"

namespace pitlane::app {

namespace {

// Planes bigger than this across are ground.
constexpr float kGridAbove = 40.0f;

bool is_transparent(const Renderer& r) { return r.material.color.a < 0.999f; }

// A batch's key holds the picture but not its scale or offset, so only renderers with the default
// mapping may share one.
bool plain_uv(const Renderer& r) {
  return r.material.main_texture_scale == Vec2{1, 1} && r.material.main_texture_offset == Vec2{0, 0};
}

bool lamp_reaches(const std::vector<PointLight>* lamps, const Bounds& b) {
  if (lamps == nullptr) return false;
  for (const PointLight& l : *lamps) {
    if ((l.position - b.centre).length() < l.range + b.radius) return true;
  }
  return false;
}

}  // namespace

// The sphere may be larger than the shape but should not cut into it, as culling relies on it. A
// box of 3 x 4 x 0 gets half its diagonal, 2.5. A custom mesh multiplies its radius by the length
// of the scale vector, about 1.73 at scale 1. Without a mesh, only a point is left.
Bounds bounds_of(const Renderer& r) {
  const Transform& t = r.transform();
  if (r.mesh == MeshKind::Custom) {
    if (!r.custom_mesh) return {t.position(), 0};
    return {t.transform_point(r.custom_mesh->bounds_centre), r.custom_mesh->bounds_radius * t.lossy_scale().length()};
  }
  const Vec3 scale = t.lossy_scale();
  const Vec3 s{std::abs(r.size.x * scale.x), std::abs(r.size.y * scale.y), std::abs(r.size.z * scale.z)};
  return {t.position(), 0.5f * s.length()};
}

bool is_slab(const Renderer& r) {
  if (r.mesh != MeshKind::Box && r.mesh != MeshKind::Plane) return false;
  const Vec3 scale = r.transform().lossy_scale();
  const float x = std::abs(r.size.x * scale.x);
  const float y = r.mesh == MeshKind::Plane ? 0.0f : std::abs(r.size.y * scale.y);
  const float z = std::abs(r.size.z * scale.z);
  // A 50 x 1 x 20 box passes, since 50 > 40 and 1 < 2; at height 3 it fails and counts as a
  // standing thing.
  return std::max(x, z) > kGridAbove && y < 0.1f * std::min(x, z);
}

bool on_a_car(const Renderer& r) {
  for (const Transform* t = &r.transform(); t != nullptr; t = t->parent()) {
    if (t->game_object().tag() == "Car") return true;
  }
  return false;
}

// The order decides overlaps: a car's part stays with the cars even if it casts no shadow, and a
// ground layer without a shadow is still road.
DrawCategory category_of(const Renderer& r) {
  if (on_a_car(r)) return DrawCategory::Cars;
  if (r.game_object().name() == "TerrainChunk") return DrawCategory::Terrain;
  if (r.ground_layer) return DrawCategory::Road;
  // Everything standing casts a shadow but what only lasts a moment.
  if (!r.cast_shadows) return DrawCategory::Effects;
  return is_slab(r) ? DrawCategory::Terrain : DrawCategory::Scenery;
}

Frustum::Frustum(const Mat4& vp) {
  for (int i = 0; i < 3; ++i) {
    for (int sign = 0; sign < 2; ++sign) {
      auto& p = planes[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(sign)];
      const float s = sign == 0 ? 1.0f : -1.0f;
      // Clip space keeps -w <= x, y, z <= w, so each plane is the matrix's w row plus or minus one
      // axis row.
      for (int c = 0; c < 4; ++c) p[static_cast<std::size_t>(c)] = vp.at(3, c) + s * vp.at(i, c);
      // Dividing by the normal's length turns the plane equation into a distance in world units,
      // which sees compares with a radius.
      const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (n > 0) {
        for (float& v : p) v /= n;
      }
    }
  }
}

// A sphere is rejected only when wholly behind one plane: with radius 2, a distance of -1.5 passes
// and -3 fails. One near a corner of the frustum may pass though nothing of it shows.
bool Frustum::sees(Vec3 c, float radius) const {
  for (const auto& p : planes) {
    if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
  }
  return true;
}

// On false, shape is left as it was. Slabs are refused because they are drawn as ground.
bool DrawList::batch_shape(const Renderer& r, bool far, MeshShape& shape) {
  switch (r.mesh) {
    case MeshKind::Box:
      if (is_slab(r)) return false;
      shape = MeshShape::Box;
      return true;
    case MeshKind::Sphere:
      shape = far ? MeshShape::SphereLow : MeshShape::Sphere;
      return true;
    case MeshKind::Cylinder:
      shape = far ? MeshShape::CylinderLow : MeshShape::Cylinder;
      return true;
    default:
      return false;
  }
}

void DrawList::build(const std::vector<Renderer*>& renderers, const Frustum& frustum, const CullOptions& o) {
  singles_.clear();
  ground_.clear();
  transparent_.clear();
  batched_.clear();
  batches_.clear();
  keyed_.clear();
  for (const Renderer* r : renderers) {
    if (!r->enabled()) continue;
    const Bounds b = bounds_of(*r);
    if (!frustum.sees(b.centre, b.radius)) continue;
    const float distance = (b.centre - o.eye).length();
    // Past the fog's end a thing is the colour of the sky: not worth drawing; small things are
    // left out a little sooner, deep in the haze, where they are a few pixels.
    if (!o.orthographic) {
      // The smaller limit wins, so small_reach can never extend reach. With radius 2 and a limit
      // of 200, a thing is dropped once its centre is beyond 202.
      const float reach = b.radius < kSmallRadius ? std::min(o.reach, o.small_reach) : o.reach;
      if (distance - b.radius > reach) continue;
    }
    DrawItem item{r, b, distance, r->transform().position().y, o.all_far || distance > o.low_detail_beyond};
    // A mesh with its own far version replaces the centre-distance choice made above: with radius
    // 30 at distance 140 its nearest point is 110 away, so by default it keeps the full mesh.
    if (r->mesh == MeshKind::Custom && r->far_mesh) item.far = o.all_far || distance - b.radius > o.far_mesh_beyond;
    item.shadowed = o.shadow_radius > 0 && (b.centre - o.shadow_centre).length() < o.shadow_radius + b.radius;
    item.category = category_of(*r);
    // Tested before ground, so a see-through ground layer is blended with the transparent things.
    if (is_transparent(*r)) {
      transparent_.push_back(item);
      continue;
    }
    if (r->ground_layer || is_slab(*r)) {
      ground_.push_back(item);
      continue;
    }
    MeshShape shape{};
    // The lamp loop comes last, so it runs only for renderers that pass every cheaper test.
    if (o.batch && batch_shape(*r, item.far, shape) && plain_uv(*r) && !on_a_car(*r) && !lamp_reaches(o.lamps, b)) {
      keyed_.push_back({shape, r->material.main_texture.get(), item.shadowed, item});
      continue;
    }
    singles_.push_back(item);
  }
  std::sort(singles_.begin(), singles_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  // The road's layers lie on the terrain and the terrain's chunks sit at the origin whatever their
  // hills, so height alone cannot order them: a terrain chunk whose centre is nearer than a
  // stretch of road would be shaded under it first, and the road then shaded again on top.
  std::sort(ground_.begin(), ground_.end(), [](const DrawItem& a, const DrawItem& b) {
    const bool a_terrain = a.category == DrawCategory::Terrain;
    const bool b_terrain = b.category == DrawCategory::Terrain;
    if (a_terrain != b_terrain) return b_terrain;
    if (a.height != b.height) return a.height > b.height;
    return a.distance < b.distance;
  });
  std::sort(transparent_.begin(), transparent_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  // One batch per shape, picture and shadow lookup, near to far inside it; batches follow their nearest member.
  std::sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) {
    if (a.shape != b.shape) return a.shape < b.shape;
    // std::less gives a total order even for unrelated pointers, where plain < does not promise
    // one. Untextured items share the null pointer and so group together.
    if (a.texture != b.texture) return std::less<>{}(a.texture, b.texture);
    if (a.shadowed != b.shadowed) return a.shadowed;
    return a.item.distance < b.item.distance;
  });
  for (const Keyed& k : keyed_) {
    // Equal keys are adjacent after the sort, so comparing with the last batch is enough to find
    // where a new one starts.
    if (batches_.empty() || batches_.back().shape != k.shape || batches_.back().texture != k.texture ||
        batches_.back().shadowed != k.shadowed) {
      batches_.push_back({k.shape, k.texture, k.shadowed, batched_.size(), batched_.size()});
    }
    batched_.push_back(k.item);
    batches_.back().end = batched_.size();
  }
  // Only the batches move; batched_ stays put, so their begin and end indices remain valid. Each
  // batch has at least one member, and its first is its nearest.
  std::sort(batches_.begin(), batches_.end(), [this](const DrawBatch& a, const DrawBatch& b) {
    return batched_[a.begin].distance < batched_[b.begin].distance;
  });
}

}  // namespace pitlane::app
