#include "app/desktop/shadow_fit.h"

#include <algorithm>
#include <cmath>

namespace pitlane::app {

namespace {

Quat light_rotation(Vec3 light_direction) {
  const Vec3 towards = light_direction.sqr_length() > 1e-8f ? light_direction.normalized() : Vec3{0, -1, 0};
  // Any up that is not along the light keeps the light's view upright; the choice only has to
  // stay the same from frame to frame.
  const Vec3 up_hint = std::abs(towards.y) > 0.99f ? Vec3::forward() : Vec3::up();
  return Quat::look_rotation(towards, up_hint);
}

}  // namespace

std::array<Vec3, 8> near_part_corners(const ShadowView& view, float distance) {
  const Vec3 forward = view.rotation * Vec3::forward();
  const Vec3 up = view.rotation * Vec3::up();
  const Vec3 right = view.rotation * Vec3::right();
  const float slope = std::tan(view.fov * kDegToRad * 0.5f);
  std::array<Vec3, 8> corners{};
  std::size_t i = 0;
  for (const float d : {view.near_clip, distance}) {
    const float h = d * slope;
    const float w = h * view.aspect;
    for (const float sy : {-1.0f, 1.0f}) {
      for (const float sx : {-1.0f, 1.0f}) corners[i++] = view.eye + forward * d + right * (sx * w) + up * (sy * h);
    }
  }
  return corners;
}

ShadowFit fit_shadow(const ShadowView& view, Vec3 light_direction, float distance, int map_size) {
  const float n = std::max(view.near_clip, 0.01f);
  const float f = std::max(distance, n + 0.01f);
  const float slope = std::tan(view.fov * kDegToRad * 0.5f);
  // The smallest sphere around the frustum slice: on the axis, where the near and far corners are
  // equally far, or at the far plane's centre when the slice is short and wide.
  const float k2 = slope * slope * (1 + view.aspect * view.aspect);
  float along = 0;
  float radius = 0;
  if (k2 >= (f - n) / (f + n)) {
    along = f;
    radius = f * std::sqrt(k2);
  } else {
    along = 0.5f * (f + n) * (1 + k2);
    radius = 0.5f * std::sqrt((f - n) * (f - n) + 2 * (f * f + n * n) * k2 + (f + n) * (f + n) * k2 * k2);
  }
  const int size = std::max(map_size, 16);
  // Room for the half texel the centre moves when it is snapped, and for the filter's taps.
  radius *= 1.0f + 8.0f / static_cast<float>(size);
  return fit_shadow_sphere(view.eye + (view.rotation * Vec3::forward()) * along, radius, light_direction, size);
}

LightAxes light_axes(Vec3 light_direction) {
  const Quat r = light_rotation(light_direction);
  return {r * Vec3::right(), r * Vec3::up(), r * Vec3::forward()};
}

ShadowFit fit_shadow_sphere(Vec3 centre, float radius, Vec3 light_direction, int map_size) {
  const int size = std::max(map_size, 16);
  ShadowFit fit;
  fit.radius = radius;
  fit.texel = 2 * radius / static_cast<float>(size);

  const Quat rotation = light_rotation(light_direction);
  const LightAxes axes{rotation * Vec3::right(), rotation * Vec3::up(), rotation * Vec3::forward()};

  // Whole texels across the light's view: a point of the world keeps its place inside a texel
  // however the camera moves, so shadow edges stay put.
  auto snap = [&](float v) { return std::round(v / fit.texel) * fit.texel; };
  fit.centre = axes.x * snap(dot(centre, axes.x)) + axes.y * snap(dot(centre, axes.y)) + axes.z * dot(centre, axes.z);

  const Vec3 light_eye = fit.centre - axes.z * (radius + kShadowCasterReach);
  const Mat4 light_view = Mat4::view(light_eye, rotation);
  const Mat4 projection = Mat4::orthographic(-radius, radius, -radius, radius, 0, kShadowCasterReach + 2 * radius);
  fit.view_projection = projection * light_view;
  Mat4 to_texture = Mat4::scaling({0.5f, 0.5f, 0.5f});
  to_texture.at(0, 3) = 0.5f;
  to_texture.at(1, 3) = 0.5f;
  to_texture.at(2, 3) = 0.5f;
  fit.texture_matrix = to_texture * fit.view_projection;
  return fit;
}

}  // namespace pitlane::app
