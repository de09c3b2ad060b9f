/*
 * Provides vectors, quaternions and colours as plain values whose arithmetic returns new values,
 * apart from the compound assignments on Vec3. Quat's factories turn angles and directions into
 * rotations, Quat products chain them, and Quat times Vec3 applies the result. Rotating or
 * inverting relies on unit length, which the product does not restore: rounding builds up over
 * long chains until normalized() is called.
 */
#pragma once
// Small value types for positions and rotations. Units are metres (scene units) and radians
// unless a function says degrees.

#include <cmath>

namespace pitlane {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Exact comparison of each component, with no tolerance, so results of different calculations
  // rarely suit it.
  constexpr bool operator==(const Vec3&) const = default;

  [[nodiscard]] float length() const { return std::sqrt(x * x + y * y + z * z); }
  [[nodiscard]] constexpr float sqr_length() const { return x * x + y * y + z * z; }
  [[nodiscard]] Vec3 normalized() const {
    const float l = length();
    // A vector too short to give a direction becomes zero instead of being divided by almost
    // nothing. look_rotation() depends on this to detect unusable input.
    return l > 1e-12f ? *this / l : Vec3{};
  }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Operand order sets the sign: up() crossed with forward() gives right(), and swapping them gives
// its negative. look_rotation() builds its axes on this.
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Unit quaternion. Euler angles follow the engine convention: degrees, applied Z, then X, then Y.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  static constexpr Quat identity() { return {}; }
  static Quat angle_axis(float degrees, Vec3 axis);
  static Quat euler(float x_deg, float y_deg, float z_deg);
  static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
  // Rotation that turns +Z toward `forward` with +Y as close to `up` as possible.
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());

  [[nodiscard]] Vec3 euler_angles() const;  // degrees, each in [0, 360)
  // Negating the vector part inverts only a unit quaternion; at any other length the result also
  // carries a wrong scale.
  [[nodiscard]] Quat inverse() const { return {-x, -y, -z, w}; }
  [[nodiscard]] Quat normalized() const {
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    // Near zero length there is no rotation to recover, so the result is identity, not a zero
    // quaternion.
    return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : identity();
  }

  // q and -q rotate vectors identically but compare unequal here.
  constexpr bool operator==(const Quat&) const = default;
};

// Inline: transforms and the car compose these many times a frame.
constexpr Quat operator*(Quat a, Quat b) {
  // The right operand acts first: for unit quaternions (a * b) * v matches a * (b * v). Swapping a
  // and b generally gives a different rotation.
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands q * v * inverse(q) for a unit q into two cross products. For 90 degrees about Y and v =
// (0, 0, 1), t is about (1.414, 0, 0), t * q.w adds (1, 0, 0) and cross(u, t) adds (0, 0, -1),
// leaving (1, 0, 0).
constexpr Vec3 operator*(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

}  // namespace pitlane

namespace pitlane {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x, float y) : x(x), y(y) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

// Linear RGBA, each channel 0..1.
struct Color {
  // A default Color is opaque white, unlike the vectors, which start at zero.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

}  // namespace pitlane
