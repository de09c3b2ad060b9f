#pragma once
// Theme: how a level's world looks: the sky and fog, the sun and the sky's light, the ground's
// colour, and which scenery stands beside the road. One per mode by default; the level table
// may name another.

#include <string_view>

#include "platform/engine/math.h"

namespace pitlane::content {

enum class Scenery { Countryside, Canyon, SnowPass };

struct Theme {
  const char* name;
  Scenery scenery;
  Color sky;  // the clear colour and the fog's
  float fog_start;
  float fog_end;
  Color sun;
  float sun_intensity;
  float sun_pitch;  // degrees below the horizon the sunlight comes down at
  Color ambient;
  Color ground;
  Color verge;   // a band of the ground beside the road
  bool lamps;    // lamp posts along the road, lit (the dusk theme)
  Color zenith;  // the sky straight up (it fades into `sky`, the fog's colour, at the horizon)
};

// The theme called `name`; an empty or unknown name gives the mode's (1 countryside, 2 canyon,
// 3 snow pass at dusk).
const Theme& theme_for(std::string_view name, int mode);

}  // namespace pitlane::content
