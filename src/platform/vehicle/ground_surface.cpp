#include "platform/vehicle/ground_surface.h"

namespace pitlane {

namespace {

struct Row {
  Surface surface;
  const char* name;
  SurfaceGrip grip;
};

// A kerb is nearly road; a verge is loose like dirt. Grass and dirt keep most of the grip but
// drag hard; sand drags hardest; snow keeps the car rolling and takes the grip away.
constexpr Row kSurfaces[] = {
    {Surface::Asphalt, "asphalt", {1.0f, 0.015f}}, {Surface::Kerb, "kerb", {0.9f, 0.025f}},
    {Surface::Verge, "verge", {0.7f, 0.08f}},      {Surface::Grass, "grass", {0.6f, 0.15f}},
    {Surface::Dirt, "dirt", {0.7f, 0.08f}},        {Surface::Sand, "sand", {0.5f, 0.3f}},
    {Surface::Snow, "snow", {0.3f, 0.04f}},
};

const Row& row_of(Surface s) {
  for (const Row& r : kSurfaces) {
    if (r.surface == s) return r;
  }
  return kSurfaces[0];
}

}  // namespace

SurfaceGrip grip_of(Surface s) { return row_of(s).grip; }
const char* surface_name(Surface s) { return row_of(s).name; }

}  // namespace pitlane
