#pragma once
// ShadowFit: where the sun's shadow map lies for one perspective view. The map covers a sphere
// around the near part of the view's frustum (what the chase camera sees up close, where a
// shadow reads), looked at along the light.
//
// Stable by construction, so shadow edges do not crawl as the car drives: the sphere's size
// depends only on the lens and the distance covered (turning the camera changes nothing), and its
// centre moves across the light's view in whole texels of the map.

#include <array>

#include "app/desktop/mat4.h"
#include "platform/engine/math.h"

namespace pitlane::app {

// The view the map is fitted to.
struct ShadowView {
  Vec3 eye;
  Quat rotation;
  float fov = 60;  // vertical, degrees
  float aspect = 16.0f / 9.0f;
  float near_clip = 0.3f;
};

struct ShadowFit {
  Mat4 view_projection;  // world to the light's clip space, as the shadow pass draws
  Mat4 texture_matrix;   // world to the map's texture coordinates and depth (0..1 each)
  Vec3 centre;           // of the sphere covered, in the world
  float radius = 0;      // metres
  float texel = 0;       // metres across one texel of the map
};

// How far behind the covered sphere, towards the sun, things still cast into it (trees and
// posts on a hill side, a low evening sun).
inline constexpr float kShadowCasterReach = 120.0f;

// The light's axes: x and y across its view, z along it (the way the light travels). Always the
// same for the same direction, so maps drawn at different times line up.
struct LightAxes {
  Vec3 x, y, z;
};
[[nodiscard]] LightAxes light_axes(Vec3 light_direction);

// The map of `map_size` texels square over the sphere of `radius` metres around `centre`, the
// centre moved to whole texels across the light's view (so two maps of the same radius and size
// put every point of the world at the same place inside its texel).
[[nodiscard]] ShadowFit fit_shadow_sphere(Vec3 centre, float radius, Vec3 light_direction, int map_size);

// The map of `map_size` texels square for the near part of `view`, from its near clip to
// `distance` metres along its axis, lit along `light_direction` (the way the light travels).
[[nodiscard]] ShadowFit fit_shadow(const ShadowView& view, Vec3 light_direction, float distance, int map_size);

// The eight corners of the near part of the view's frustum (near plane first), in the world.
[[nodiscard]] std::array<Vec3, 8> near_part_corners(const ShadowView& view, float distance);

}  // namespace pitlane::app
