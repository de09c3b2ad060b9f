/*
 * Computes a mesh's bounding sphere in two passes: the first finds the middle of the vertices'
 * box, the second the farthest vertex from it.
 */
#include "platform/render/mesh.h"

#include <algorithm>

namespace pitlane {

void Mesh::compute_bounds() {
  if (vertices.empty()) {
    bounds_centre = {};
    bounds_radius = 0;
    return;
  }
  Vec3 lo = vertices.front().position;
  Vec3 hi = lo;
  for (const MeshVertex& v : vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
  bounds_centre = (lo + hi) * 0.5f;
  float r2 = 0;
  // Compares squared lengths, so a single square root at the end is enough.
  for (const MeshVertex& v : vertices) r2 = std::max(r2, (v.position - bounds_centre).sqr_length());
  bounds_radius = std::sqrt(r2);
}

}  // namespace pitlane
