#pragma once
// Mesh: triangles made by content code (road ribbons, kerbs) for a Renderer whose mesh kind is
// Custom. Positions are in the renderer's local space, drawn at its transform (its size and
// scale do not apply). Shared by handle, like a Texture. Most meshes never change once handed
// to a renderer; one that its owner rewrites in place (skid marks) bumps `revision` after each
// change, and the front end uploads it again.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

struct MeshVertex {
  Vec3 position;
  Vec3 normal{0, 1, 0};
  Vec2 uv;
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  Vec3 bounds_centre;                  // a sphere around every vertex, for culling
  float bounds_radius = 0;
  std::uint64_t revision = 0;  // changed by the owner after every change of the triangles
  // Every triangle is wound anticlockwise about the side it is seen from, and whatever of its
  // back shows is always hidden by its front (a heightfield seen from above): the back faces
  // may be left out. False: both sides of every triangle are drawn.
  bool one_sided = false;

  // Sets the bounds from the vertices.
  void compute_bounds();
};

using MeshHandle = std::shared_ptr<const Mesh>;

}  // namespace pitlane
