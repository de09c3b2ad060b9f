#include "app/setting_bounds.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/engine/settings.h"

namespace pitlane::app {

const std::vector<SettingBounds>& numeric_settings() {
  static const std::vector<SettingBounds> table = {
      {"ads.fill", 0, 1},
      {"ads.interstitial_seconds", 0, 3600},
      {"ads.rewarded_seconds", 0, 3600},
      {"net.connect_timeout", 0.1, 600},
      {"net.timeout", 0.1, 3600},
      {"net.low_speed_limit", 0, 1e9},
      {"net.low_speed_time", 1, 3600},
      {"physics.fixed_step", 0.001, 1},
      {"display.max_fps", 0, 1000},
      {"display.menu_fps", 0, 1000},
      {"display.quality", 0, 3},
      {"web.flush_triangles", 0, 1e6},
      {"web.resolution_scale", 0.25, 1},
  };
  return table;
}

namespace {

// 1000000000, not 1e+09: the bounds read as README writes them.
std::string bound(double v) { return v == std::floor(v) ? fmt::format("{:.0f}", v) : fmt::format("{:g}", v); }

}  // namespace

std::string check_numeric_settings(const Settings& settings) {
  for (const SettingBounds& b : numeric_settings()) {
    if (!settings.has(b.key)) continue;
    // NaN is the "does not read as a number" answer: no fallback hides a bad value.
    const double v = settings.get_number(b.key, std::nan(""));
    if (!(std::isfinite(v) && v >= b.min && v <= b.max)) {
      return fmt::format("settings: {} = {} is not a number from {} to {}", b.key, settings.get(b.key), bound(b.min),
                         bound(b.max));
    }
  }
  return {};
}

}  // namespace pitlane::app
