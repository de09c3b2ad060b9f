/*
 * Builds quaternions from an axis and angle, from Euler angles or from a pair of directions, and
 * reads Euler angles back out. euler() and euler_angles() share one rotation order, so a change to
 * either must be matched in the other.
 */
#include "platform/engine/math.h"

#include <algorithm>

namespace pitlane {

Quat Quat::angle_axis(float degrees, Vec3 axis) {
  const Vec3 a = axis.normalized();
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::euler(float x_deg, float y_deg, float z_deg) {
  // Z first, then X, then Y (all about fixed world axes): q = qy * qx * qz.
  return angle_axis(y_deg, Vec3::up()) * angle_axis(x_deg, Vec3::right()) * angle_axis(z_deg, Vec3::forward());
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.normalized();
  if (f.sqr_length() < 1e-12f) return identity();
  Vec3 r = cross(up, f).normalized();
  // When up is parallel to f their cross product vanishes, so +Z stands in for it: f = (0, 1, 0)
  // gives r = (-1, 0, 0).
  if (r.sqr_length() < 1e-12f) r = cross(Vec3::forward(), f).normalized();
  const Vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f, turned into a quaternion.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // Each branch derives the largest usable component first, because s is four times that component
  // and divides the others. A half turn about Y has diagonal (-1, 1, -1), so s = 4 and the result
  // is (0, 1, 0, 0).
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Vec3 Quat::euler_angles() const {
  // Inverse of euler(): q = qy * qx * qz.
  const float sinx = 2.0f * (w * x - y * z);
  float ex;
  float ey;
  float ez;
  // Within about 0.8 degrees of straight up or down, Y and Z turn about nearly the same axis. X
  // snaps to 90 or -90, Z becomes 0 and Y takes the whole turn.
  if (std::abs(sinx) >= 0.9999f) {
    ex = std::copysign(90.0f, sinx);
    ey = std::atan2(2.0f * (w * y - x * z), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinx) * kRadToDeg;
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
  }
  auto wrap = [](float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to stay in
    // range. An ordinary -90 becomes 270.
    return r >= 360.0f ? 0.0f : r;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace pitlane
