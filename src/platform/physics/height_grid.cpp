/*
 * Answers height and slope queries by finding the cell under a point, then the triangle inside
 * that cell, and working from that triangle's three corners. height_at and normal_at both go
 * through locate and split the cell with the same fx + fz test, so a change to the split in one
 * must be made in the other.
 */
#include "platform/physics/height_grid.h"

#include <algorithm>
#include <cmath>

namespace pitlane {

float HeightGrid::min_height() const {
  return heights.empty() ? 0.0f : *std::min_element(heights.begin(), heights.end());
}

float HeightGrid::max_height() const {
  return heights.empty() ? 0.0f : *std::max_element(heights.begin(), heights.end());
}

void HeightGrid::locate(float x, float z, int& i, int& j, float& fx, float& fz) const {
  const float gx = std::clamp(x / cell, 0.0f, static_cast<float>(columns - 1));
  const float gz = std::clamp(z / cell, 0.0f, static_cast<float>(rows - 1));
  // Stopping at columns - 2 keeps i + 1 a real sample: with 5 columns the far edge gives gx = 4,
  // so i = 3 and fx = 1. Callers check valid() first, as this needs two samples each way.
  i = std::min(static_cast<int>(gx), columns - 2);
  j = std::min(static_cast<int>(gz), rows - 2);
  fx = gx - static_cast<float>(i);
  fz = gz - static_cast<float>(j);
}

float HeightGrid::height_at(float x, float z) const {
  if (!valid()) return 0.0f;
  int i = 0;
  int j = 0;
  float fx = 0;
  float fz = 0;
  locate(x, z, i, j, fx, fz);
  const float b = at(i + 1, j);
  const float c = at(i, j + 1);
  if (fx + fz <= 1.0f) {
    const float a = at(i, j);
    return a + (b - a) * fx + (c - a) * fz;
  }
  // The far triangle is measured back from d: at fx = fz = 0.75 the result is 0.5 d + 0.25 c +
  // 0.25 b.
  const float d = at(i + 1, j + 1);
  return d + (c - d) * (1.0f - fx) + (b - d) * (1.0f - fz);
}

Vec3 HeightGrid::normal_at(float x, float z) const {
  if (!valid()) return Vec3::up();
  int i = 0;
  int j = 0;
  float fx = 0;
  float fz = 0;
  locate(x, z, i, j, fx, fz);
  const float b = at(i + 1, j);
  const float c = at(i, j + 1);
  float slope_x = 0;  // rise per metre along x and along z on this triangle
  float slope_z = 0;
  if (fx + fz <= 1.0f) {
    const float a = at(i, j);
    slope_x = (b - a) / cell;
    slope_z = (c - a) / cell;
  } else {
    const float d = at(i + 1, j + 1);
    slope_x = (d - c) / cell;
    slope_z = (d - b) / cell;
  }
  return Vec3{-slope_x, 1.0f, -slope_z}.normalized();
}

}  // namespace pitlane
