#pragma once
// RenderQuality: how much the world painter spends on a frame, picked by the `display.quality`
// setting: 2 (the default, what the frame-rate figures are measured at), 1 and 0 for weak devices,
// 3 for strong ones (softer shadow edges). Every level draws the same world; lower ones leave out
// or shrink what costs fill rate.

namespace pitlane {
class Settings;
}

namespace pitlane::app {

struct RenderQuality {
  static constexpr int kLowest = 0;
  static constexpr int kHighest = 3;
  static constexpr int kDefault = 2;

  int level = kDefault;
  int shadow_map_size = 1280;  // texels square; 0: no shadow map (a soft patch under each car)
  int shadow_taps = 1;         // filtered lookups of the map per shaded pixel (1 or 4)
  float shadow_distance = 45;  // metres of the view, from the eye, that the map covers
  // Metres of room the map has around what the view needs, so what stands still is drawn into
  // it only once the view has moved this far (every second or so at a race's pace). The map's
  // size grows with it, so a texel covers as much ground as a map fitted to the view alone would.
  float shadow_margin = 13;
  float draw_distance = 1;         // fraction of the fog's end beyond which nothing is drawn
  float small_things_reach = 300;  // metres beyond which small things (signs, rocks) are left out

  // The values of a level; a level outside kLowest..kHighest gives the nearest one.
  [[nodiscard]] static RenderQuality at_level(int level);
  // The level `display.quality` names (rounded to the nearest whole level, clamped to the
  // levels there are); the default when the setting is missing or is not a number.
  [[nodiscard]] static RenderQuality from(const Settings& settings);
};

}  // namespace pitlane::app
