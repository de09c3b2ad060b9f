#pragma once
// HeightGrid: heights sampled on a square grid over the ground, the data behind a
// HeightfieldCollider. Sample (i, j) lies i cells along +x and j cells along +z from the grid's
// corner. Between samples the surface is two flat triangles per cell, split along the diagonal
// from (i + 1, j) to (i, j + 1): the same triangles the physics world collides with, so a mesh
// drawn from height_at and the collider agree to the millimetre.

#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

struct HeightGrid {
  int columns = 0;             // samples along x (at least 2 for a surface)
  int rows = 0;                // samples along z
  float cell = 1.0f;           // metres between neighbouring samples
  std::vector<float> heights;  // rows * columns, row by row (z), x within a row

  [[nodiscard]] bool valid() const {
    return columns >= 2 && rows >= 2 && cell > 0 &&
           heights.size() == static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  }
  [[nodiscard]] float& at(int i, int j) { return heights[index(i, j)]; }
  [[nodiscard]] float at(int i, int j) const { return heights[index(i, j)]; }
  [[nodiscard]] float width() const { return static_cast<float>(columns - 1) * cell; }  // along x
  [[nodiscard]] float depth() const { return static_cast<float>(rows - 1) * cell; }     // along z
  [[nodiscard]] float min_height() const;
  [[nodiscard]] float max_height() const;

  // The surface's height over (x, z), metres from the grid's corner; clamped to the grid's
  // edge outside it.
  [[nodiscard]] float height_at(float x, float z) const;
  // The up-facing unit normal of the triangle under (x, z).
  [[nodiscard]] Vec3 normal_at(float x, float z) const;

 private:
  [[nodiscard]] std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(i);
  }
  // The cell under (x, z) and the position inside it (0..1 each way).
  void locate(float x, float z, int& i, int& j, float& fx, float& fz) const;
};

}  // namespace pitlane
