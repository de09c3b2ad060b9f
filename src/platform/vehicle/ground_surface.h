#pragma once
// GroundSurface: what a piece of ground is made of, read by the wheels of every CarController
// whose suspension ray lands on the object's collider. Ground without one drives as asphalt.
// Surface is the one list of grounds the game knows: the handling drives by it and the effects
// (dust, sand, snow thrown up) read the same answer.
//
// A surface sets two things per wheel: how much grip the tyre has (a factor on the car's own
// grip) and how much the ground drags at a rolling wheel (a fraction of the weight on it). Big
// ground that changes underfoot (the generated world's road, kerbs and verges over its field)
// answers per point through surface_at; otherwise the whole collider is `surface`.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

// Asphalt is the road; a kerb is the raised strip along its edge; a verge the loose shoulder
// beside that; the rest is open ground.
enum class Surface { Asphalt, Kerb, Verge, Grass, Dirt, Sand, Snow };

struct SurfaceGrip {
  float grip;     // factor on the tyre's grip (asphalt 1)
  float rolling;  // rolling drag, fraction of the wheel's load
};

// The figures each surface drives with.
[[nodiscard]] SurfaceGrip grip_of(Surface s);
// "asphalt", "kerb", "verge", "grass", "dirt", "sand", "snow".
[[nodiscard]] const char* surface_name(Surface s);

class GroundSurface : public Component {
 public:
  Surface surface = Surface::Asphalt;
  // When set, asked for the surface at a world point on this collider instead of `surface`.
  std::function<Surface(Vec3 world_point)> surface_at;

  [[nodiscard]] Surface at(Vec3 world_point) const { return surface_at ? surface_at(world_point) : surface; }
};

}  // namespace pitlane
