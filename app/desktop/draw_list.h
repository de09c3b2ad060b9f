#pragma once
// DrawList: what one view draws, worked out from every renderer of the scene before any GL call:
// the culled set, split by how it is drawn.
//
// - ground: surfaces on the ground (terrain, road, kerbs), drawn after everything standing on
//   them, the road's layers before the terrain they lie on and highest first among themselves,
//   so the depth test spares every pixel something else already covers;
// - batches: scenery of the same shape and picture, each batch one instanced draw;
// - singles: the rest of what is opaque (cars, lamp-lit things, textured or odd shapes), near
//   to far;
// - transparent: see-through things, far to near, so each blends over what is behind it.
//
// Every renderer that passes the cull is in exactly one of these, once. Kept between frames so
// a frame allocates nothing once its vectors have grown.

#include <array>
#include <cstddef>
#include <vector>

#include "app/desktop/gl_device.h"
#include "app/desktop/mat4.h"
#include "platform/engine/math.h"

namespace pitlane {
class Renderer;
struct Picture;
}  // namespace pitlane

namespace pitlane::app {

// A renderer's bounding sphere in the world.
struct Bounds {
  Vec3 centre;
  float radius = 0;
};

[[nodiscard]] Bounds bounds_of(const Renderer& r);
// A box or plane so wide and flat that it is ground (drawn as a grid, seen from above).
[[nodiscard]] bool is_slab(const Renderer& r);
[[nodiscard]] bool on_a_car(const Renderer& r);
// What a renderer counts as in the frame's tallies: the terrain's chunks and wide slabs are
// terrain, other ground layers road, whatever is on a car the cars, what casts no shadow (sparks,
// dust, debris, skid marks) effects, the rest scenery.
[[nodiscard]] DrawCategory category_of(const Renderer& r);

// The six planes of a view's frustum, pointing inwards (a x + b y + c z + d >= 0 inside).
struct Frustum {
  std::array<std::array<float, 4>, 6> planes{};

  explicit Frustum(const Mat4& view_projection);
  [[nodiscard]] bool sees(Vec3 centre, float radius) const;
};

struct DrawItem {
  const Renderer* renderer = nullptr;
  Bounds bounds;
  float distance = 0;     // from the eye to its centre
  float height = 0;       // of its origin: ground layers are drawn highest first
  bool far = false;       // few pixels of it show: a lighter mesh will do
  bool shadowed = false;  // inside what the sun's shadow map covers: it receives shadows
  DrawCategory category = DrawCategory::Scenery;
};

struct DrawBatch {
  MeshShape shape = MeshShape::Box;
  const Picture* texture = nullptr;  // none: plain colour
  bool shadowed = false;             // every member receives shadows, or none does
  std::size_t begin = 0;             // its members: batched()[begin, end)
  std::size_t end = 0;
};

struct CullOptions {
  Vec3 eye;
  bool orthographic = false;
  float reach = 1e9f;            // nothing whose nearest point is farther is drawn (perspective views)
  float small_reach = 1e9f;      // the same for small things
  float low_detail_beyond = 70;  // distance from which round things get fewer faces
  float far_mesh_beyond = 120;   // distance to its nearest point from which a lighter mesh of its own is drawn
  bool all_far = false;          // every item drawn with the lighter mesh (the minimap)
  bool batch = true;             // false: every opaque standing thing is a single
  // Lamps (position, range): what one reaches is lit one by one, with its nearest lamps.
  const std::vector<PointLight>* lamps = nullptr;
  // The sphere the sun's shadow map covers (none when the radius is 0): what reaches into it is
  // drawn with the shadow lookup, the rest without that cost.
  Vec3 shadow_centre;
  float shadow_radius = 0;
};

class DrawList {
 public:
  // Things smaller than this (radius, metres) are left out from CullOptions::small_reach on.
  static constexpr float kSmallRadius = 3.5f;

  // The renderers (enabled or not: disabled ones are skipped) seen by `frustum`.
  void build(const std::vector<Renderer*>& renderers, const Frustum& frustum, const CullOptions& options);

  [[nodiscard]] const std::vector<DrawItem>& singles() const { return singles_; }
  [[nodiscard]] const std::vector<DrawItem>& ground() const { return ground_; }
  [[nodiscard]] const std::vector<DrawItem>& transparent() const { return transparent_; }
  [[nodiscard]] const std::vector<DrawBatch>& batches() const { return batches_; }
  [[nodiscard]] const std::vector<DrawItem>& batched() const { return batched_; }
  [[nodiscard]] std::size_t size() const {
    return singles_.size() + ground_.size() + transparent_.size() + batched_.size();
  }

  // The unit mesh an instanced draw of `r` uses, or false when it is drawn some other way.
  [[nodiscard]] static bool batch_shape(const Renderer& r, bool far, MeshShape& shape);

 private:
  std::vector<DrawItem> singles_;
  std::vector<DrawItem> ground_;
  std::vector<DrawItem> transparent_;
  std::vector<DrawItem> batched_;
  std::vector<DrawBatch> batches_;
  struct Keyed {
    MeshShape shape;
    const Picture* texture;
    bool shadowed;
    DrawItem item;
  };
  std::vector<Keyed> keyed_;
};

}  // namespace pitlane::app
