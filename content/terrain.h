#pragma once
// Terrain: the open ground of a level's world, a heightfield generated from the road's middle
// line, the theme and the seed. The ground is at road height (y 0) under the road, its kerbs and
// verges and around the spawn; from there it leans smoothly into hills and valleys that grow
// from a few metres beside the road to tens of metres far from it (canyon walls for the canyon
// theme), and it rises into a ring of high ground along its edge, so a car cannot leave the
// world. The same road, theme and seed give the same heights on every machine.
//
// What the ground is made of (grass, dirt, rock, sand, snow) follows height and slope; the
// drawn colour blends the same materials, and the wheels read the same answer.

#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/physics/height_grid.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/ground_surface.h"

namespace pitlane::content {

class RoadPath;
struct Theme;

enum class TerrainMaterial { Grass, Dirt, Rock, Sand, Snow };

class Terrain {
 public:
  static constexpr float kCell = 8.0f;  // metres between height samples
  // Height samples this close to the middle line are at road height: every cell that the road
  // or its 11 m of kerb and verge touch is flat.
  static constexpr float kFlat = 11.0f + kCell * 1.5f;
  static constexpr float kSpawnPad = 40.0f;  // radius of flat ground around the spawn

  // Ground over the rectangle `min`..`max` (world x, z); `path` is the road's middle line at a
  // fine step (the road mesh's), whose first point is the spawn.
  Terrain(const RoadPath& path, const Theme& theme, unsigned seed, Vec2 min, Vec2 max);

  [[nodiscard]] std::shared_ptr<const HeightGrid> grid() const { return grid_; }
  // World x, z of the grid's corner sample (0, 0).
  [[nodiscard]] Vec2 corner() const { return corner_; }
  [[nodiscard]] Vec2 far_corner() const { return {corner_.x + grid_->width(), corner_.y + grid_->depth()}; }

  // The ground's height and up-facing normal under a world point (y ignored).
  [[nodiscard]] float height_at(Vec3 p) const;
  [[nodiscard]] Vec3 normal_at(Vec3 p) const;
  // The lowest ground within `radius` of p: where a thing with that footprint stands without
  // any of it floating.
  [[nodiscard]] float base_under(Vec3 p, float radius) const;

  [[nodiscard]] TerrainMaterial material_at(Vec3 p) const;
  // How the material drives: rock and dirt as dirt, the rest as themselves.
  [[nodiscard]] Surface surface_at(Vec3 p) const;

  // How far inside the edge of what lies over the road a cell must be to be left out.
  static constexpr float kCoverMargin = 2.0f;

  // The ground's triangles in pieces of about `cells` x `cells` cells, in world coordinates, with
  // texture coordinates spanning the whole ground once (for the baked texture). With `covered`
  // above 0, the flat ground the road's own surface hides (opaque, out to `covered` metres from
  // its middle line, ending square at its two ends) is left out, cell by cell, where a cell lies
  // kCoverMargin or more inside that band.
  [[nodiscard]] std::vector<std::shared_ptr<Mesh>> chunk_meshes(int cells, float covered = 0) const;
  // A lighter mesh for each piece of chunk_meshes(cells), in the same order, for drawing it from
  // afar: every second sample, with a skirt hanging from its edges so no gap shows against a
  // finer neighbour. None (null) for a piece the road or its banks cross: seen from the road,
  // the ground beside it keeps every sample.
  [[nodiscard]] std::vector<std::shared_ptr<Mesh>> far_chunk_meshes(int cells) const;
  // The materials blended over the whole ground, `size` texels a side.
  [[nodiscard]] Texture bake_texture(int size) const;

 private:
  struct Blend {  // how far each layer covers the one below, 0..1
    float dirt;
    float rock;
    float snow;
  };
  [[nodiscard]] Blend blend_at(float height, Vec3 normal, float x, float z) const;
  // The normal at sample (i, j), averaged over the cells around it.
  [[nodiscard]] Vec3 sample_normal(int i, int j) const;
  // The piece from sample (ci, cj) over ni x nj cells, taking every `step`th sample (and the
  // last); a skirt `skirt` metres deep along its edges when that is above 0.
  // Cells wholly within `covered` (see chunk_meshes) are left out.
  [[nodiscard]] std::shared_ptr<Mesh> chunk_mesh(int ci, int cj, int ni, int nj, int step, float skirt,
                                                 float covered = 0) const;

  const Theme* theme_;
  unsigned seed_;
  Vec2 corner_;
  std::shared_ptr<HeightGrid> grid_;
  std::vector<float> road_distance_;  // per sample, metres to the road (or the spawn's pad), up to the hills' reach
  // Per sample, metres across the road's middle line where it lies straight beside it, away from
  // its ends (kReach elsewhere): how deep under what covers the road it is.
  std::vector<float> cover_distance_;
};

}  // namespace pitlane::content
