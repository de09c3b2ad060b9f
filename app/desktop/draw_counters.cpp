/*
 * Tallies draw calls and triangles by category and formats their per-frame means. Calls to add
 * build up raw sums until clear resets them, so line must be given the number of frames drawn
 * since then.
 */
#include "app/desktop/draw_counters.h"

#include <fmt/format.h>

#include <algorithm>

namespace pitlane::app {

const char* category_name(DrawCategory c) {
  switch (c) {
    case DrawCategory::Terrain:
      return "terrain";
    case DrawCategory::Road:
      return "road";
    case DrawCategory::Scenery:
      return "scenery";
    case DrawCategory::Cars:
      return "cars";
    case DrawCategory::Effects:
      return "effects";
    case DrawCategory::Sky:
      return "sky";
    case DrawCategory::Shadow:
      return "shadow";
    case DrawCategory::Minimap:
      return "minimap";
    case DrawCategory::Ui:
      return "ui";
  }
  return "?";
}

void DrawCounters::add(DrawCategory c, std::uint64_t triangles) {
  // The enumerator's value is the index, so DrawCategory must stay contiguous from 0 and match
  // kDrawCategories.
  DrawTally& t = tallies_[static_cast<std::size_t>(c)];
  ++t.draws;
  t.triangles += triangles;
}

DrawTally DrawCounters::total() const {
  DrawTally sum;
  for (const DrawTally& t : tallies_) {
    sum.draws += t.draws;
    sum.triangles += t.triangles;
  }
  return sum;
}

// A frame count below 1 is taken as 1, which avoids a division by zero. Each mean is rounded
// separately, so the categories need not add up to the printed total.
std::string DrawCounters::line(int frames) const {
  // Means rounded to whole numbers: a frame has no fractional draw, and the run is long enough
  // that a remainder says nothing.
  const auto per_frame = [n = static_cast<std::uint64_t>(std::max(frames, 1))](std::uint64_t v) {
    // Adding half the divisor rounds to nearest: 10 draws over 4 frames give (10 + 2) / 4 = 3.
    return (v + n / 2) / n;
  };
  const DrawTally sum = total();
  std::string out =
      fmt::format("bench draws: {} draws, {} triangles per frame", per_frame(sum.draws), per_frame(sum.triangles));
  for (int i = 0; i < kDrawCategories; ++i) {
    const auto c = static_cast<DrawCategory>(i);
    out += fmt::format("{} {} {}/{}", i == 0 ? ";" : ",", category_name(c), per_frame(of(c).draws),
                       per_frame(of(c).triangles));
  }
  return out;
}

}  // namespace pitlane::app
