#pragma once
// SurfaceKind: what the ground under a wheel is made of, as the world generator lays it out
// (road, the kerbs along it, the verges beside them, and the theme's open ground). Handling and
// effects read it; the physics itself does not.

namespace pitlane {

enum class SurfaceKind { Road, Kerb, Verge, Grass, Sand, Snow };

}  // namespace pitlane
