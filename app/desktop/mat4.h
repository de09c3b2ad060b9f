#pragma once
// Column-major 4x4 matrices for the GL front end (the layout glUniformMatrix4fv expects).

#include <array>
#include <cmath>

#include "platform/engine/math.h"

namespace pitlane::app {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  [[nodiscard]] float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }

  static Mat4 identity() { return {}; }

  static Mat4 translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }

  static Mat4 scaling(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }

  static Mat4 rotation(Quat q) {
    const Vec3 x = q * Vec3::right();
    const Vec3 y = q * Vec3::up();
    const Vec3 z = q * Vec3::forward();
    Mat4 r;
    r.at(0, 0) = x.x;
    r.at(1, 0) = x.y;
    r.at(2, 0) = x.z;
    r.at(0, 1) = y.x;
    r.at(1, 1) = y.y;
    r.at(2, 1) = y.z;
    r.at(0, 2) = z.x;
    r.at(1, 2) = z.y;
    r.at(2, 2) = z.z;
    return r;
  }

  static Mat4 trs(Vec3 t, Quat q, Vec3 s) { return translation(t) * rotation(q) * scaling(s); }

  // The world uses +Z forward (left-handed); GL looks down -Z. The view matrix mirrors Z so the
  // picture is not mirrored and the camera's forward ends up pointing into the screen.
  static Mat4 view(Vec3 eye, Quat rot) {
    const Vec3 x = rot * Vec3::right();
    const Vec3 y = rot * Vec3::up();
    const Vec3 z = rot * Vec3::forward();
    Mat4 r;
    r.at(0, 0) = x.x;
    r.at(0, 1) = x.y;
    r.at(0, 2) = x.z;
    r.at(0, 3) = -dot(x, eye);
    r.at(1, 0) = y.x;
    r.at(1, 1) = y.y;
    r.at(1, 2) = y.z;
    r.at(1, 3) = -dot(y, eye);
    r.at(2, 0) = -z.x;
    r.at(2, 1) = -z.y;
    r.at(2, 2) = -z.z;
    r.at(2, 3) = dot(z, eye);
    return r;
  }

  static Mat4 perspective(float fov_y_deg, float aspect, float near_plane, float far_plane) {
    const float f = 1.0f / std::tan(fov_y_deg * kDegToRad * 0.5f);
    Mat4 r;
    r.m.fill(0);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (far_plane + near_plane) / (near_plane - far_plane);
    r.at(2, 3) = 2 * far_plane * near_plane / (near_plane - far_plane);
    r.at(3, 2) = -1;
    return r;
  }

  static Mat4 orthographic(float left, float right, float bottom, float top, float near_plane, float far_plane) {
    Mat4 r;
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -2 / (far_plane - near_plane);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(far_plane + near_plane) / (far_plane - near_plane);
    return r;
  }

  friend Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
        r.at(row, col) = s;
      }
    }
    return r;
  }

  // The inverse transpose of the upper 3x3 (column-major, for glUniformMatrix3fv): normals stay
  // at right angles to their surfaces under a stretching scale. Worked out once per draw so the
  // vertex shader does not invert a matrix for every vertex. A singular matrix (a zero scale)
  // gives the 3x3 as it is.
  [[nodiscard]] std::array<float, 9> normal_matrix() const {
    const float a = at(0, 0), b = at(0, 1), c = at(0, 2);
    const float d = at(1, 0), e = at(1, 1), f = at(1, 2);
    const float g = at(2, 0), h = at(2, 1), i = at(2, 2);
    const float ca = e * i - f * h, cb = f * g - d * i, cc = d * h - e * g;
    const float det = a * ca + b * cb + c * cc;
    if (std::abs(det) < 1e-12f) return {a, d, g, b, e, h, c, f, i};
    const float k = 1.0f / det;
    // The transpose of the inverse is the cofactor matrix over the determinant.
    const float r00 = ca * k, r01 = cb * k, r02 = cc * k;
    const float r10 = (c * h - b * i) * k, r11 = (a * i - c * g) * k, r12 = (b * g - a * h) * k;
    const float r20 = (b * f - c * e) * k, r21 = (c * d - a * f) * k, r22 = (a * e - b * d) * k;
    return {r00, r10, r20, r01, r11, r21, r02, r12, r22};
  }

  [[nodiscard]] Vec3 transform_point(Vec3 p) const {
    const float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    const float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    const float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    return w != 0 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
  }
};

}  // namespace pitlane::app
