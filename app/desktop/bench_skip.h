#pragma once
// BenchSkip: what a frame-cost measurement leaves out of every frame, so each part's share of
// the frame shows as the difference it makes. Read from PITLANE_BENCH_SKIP, a comma-separated
// list of the names below; empty (the normal case) leaves out nothing. A tool for measuring,
// never a setting: a player's frame always draws everything.
//
//   terrain, road, scenery, cars, effects, sky, minimap, ui  what counts as that (DrawCategory)
//   shadow         the sun's shadow map: neither drawn nor read
//   shadow-lookup  the map drawn, but nothing reads it
//   fog            no fog on lit surfaces
//   lighting       lit surfaces drawn in their flat colour
//   textures       every surface drawn with the plain white picture

#include <array>
#include <string>
#include <string_view>

#include "app/desktop/draw_counters.h"

namespace pitlane::app {

struct BenchSkip {
  static constexpr const char* kVariable = "PITLANE_BENCH_SKIP";

  std::array<bool, kDrawCategories> categories{};
  bool shadow = false;
  bool shadow_lookup = false;
  bool fog = false;
  bool lighting = false;
  bool textures = false;

  [[nodiscard]] bool draws(DrawCategory c) const { return !categories[static_cast<std::size_t>(c)]; }
  [[nodiscard]] bool any() const;
  // The names it leaves out, comma-separated, in the order of the list above.
  [[nodiscard]] std::string names() const;

  // A list as the variable holds it: names separated by commas, spaces around them ignored. A
  // name it does not know leaves `error` naming it and the rest of the list still applies.
  [[nodiscard]] static BenchSkip parse(std::string_view list, std::string& error);
  // The variable's list (nothing when it is unset).
  [[nodiscard]] static BenchSkip from_environment(std::string& error);
};

}  // namespace pitlane::app
