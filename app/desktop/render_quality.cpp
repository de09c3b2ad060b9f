/*
 * Builds a set of render values by starting from the struct's defaults and overriding what a level
 * changes, with the setting reduced to a valid level first.
 */
#include "app/desktop/render_quality.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/settings.h"

namespace pitlane::app {

RenderQuality RenderQuality::at_level(int level) {
  RenderQuality q;
  q.level = std::clamp(level, kLowest, kHighest);
  switch (q.level) {
    case 0:
      q.shadow_map_size = 0;
      q.shadow_taps = 0;
      q.shadow_distance = 0;
      q.shadow_margin = 0;
      q.draw_distance = 0.6f;
      q.small_things_reach = 120;
      break;
    case 1:
      q.shadow_map_size = 640;
      q.shadow_taps = 1;
      q.shadow_distance = 30;
      q.shadow_margin = 9;
      q.draw_distance = 0.8f;
      q.small_things_reach = 200;
      break;
    case 3:
      q.shadow_taps = 4;
      break;
    // Level 2 keeps the struct's defaults as they are.
    default:
      break;
  }
  return q;
}

RenderQuality RenderQuality::from(const Settings& settings) {
  const double v = settings.get_number("display.quality", kDefault);
  // Clamping would let a NaN through to lround; infinities take the default too, not the nearest
  // level.
  if (!std::isfinite(v)) return at_level(kDefault);
  // 1.5 rounds to 2, 9 clamps to 3.
  return at_level(
      static_cast<int>(std::lround(std::clamp(v, static_cast<double>(kLowest), static_cast<double>(kHighest)))));
}

}  // namespace pitlane::app
