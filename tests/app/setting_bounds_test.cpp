#include "app/setting_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/settings.h"

namespace pitlane::app {
namespace {

const SettingBounds* bounds_of(const std::string& key) {
  for (const SettingBounds& b : numeric_settings()) {
    if (key == b.key) return &b;
  }
  return nullptr;
}

// A numeric setting added later without a range would reach its conversions unchecked again.
TEST(SettingBounds, EveryNumericDefaultHasARangeThatHoldsIt) {
  for (const auto& [key, value] : Settings::defaults()) {
    if (key == "ads.debug") continue;  // a switch (1/0, true/false), not a number
    const double v = Settings().get_number(key, std::nan(""));
    if (std::isnan(v)) continue;  // text settings
    const SettingBounds* b = bounds_of(key);
    ASSERT_NE(b, nullptr) << key << " has no range";
    EXPECT_GE(v, b->min) << key;
    EXPECT_LE(v, b->max) << key;
  }
  EXPECT_EQ(check_numeric_settings(Settings()), "");
}

TEST(SettingBounds, TheFirstValueOutsideItsRangeIsNamedWithTheRange) {
  Settings s;
  s.set("net.timeout", "nan");
  s.set("net.low_speed_limit", "1e300");
  // In the order of the table: the total time-out comes before the speed limit.
  EXPECT_EQ(check_numeric_settings(s), "settings: net.timeout = nan is not a number from 0.1 to 3600");
  s.set("net.timeout", "3600");
  EXPECT_EQ(check_numeric_settings(s), "settings: net.low_speed_limit = 1e300 is not a number from 0 to 1000000000");
  s.set("net.low_speed_limit", "1000000000");
  EXPECT_EQ(check_numeric_settings(s), "");
}

// The quality levels README lists are the range enforced: a level that does not exist stops the
// game before it starts instead of being clamped quietly.
TEST(SettingBounds, QualityLevelsOutsideZeroToThreeAreRefused) {
  Settings s;
  for (const char* ok : {"0", "2", "3"}) {
    s.set("display.quality", ok);
    EXPECT_EQ(check_numeric_settings(s), "") << ok;
  }
  s.set("display.quality", "4");
  EXPECT_EQ(check_numeric_settings(s), "settings: display.quality = 4 is not a number from 0 to 3");
  s.set("display.quality", "-1");
  EXPECT_EQ(check_numeric_settings(s), "settings: display.quality = -1 is not a number from 0 to 3");
  s.set("display.quality", "high");
  EXPECT_EQ(check_numeric_settings(s), "settings: display.quality = high is not a number from 0 to 3");
}

// The browser's resolution scale multiplies the canvas size: "nan" or a scale past its range
// would reach the pixel sizes unchecked.
TEST(SettingBounds, TheBrowsersResolutionScaleIsAQuarterToOne) {
  Settings s;
  for (const char* ok : {"0.25", "0.5", "1"}) {
    s.set("web.resolution_scale", ok);
    EXPECT_EQ(check_numeric_settings(s), "") << ok;
  }
  for (const char* bad : {"nan", "0.1", "2", "inf"}) {
    s.set("web.resolution_scale", bad);
    EXPECT_EQ(check_numeric_settings(s),
              std::string("settings: web.resolution_scale = ") + bad + " is not a number from 0.25 to 1")
        << bad;
  }
}

}  // namespace
}  // namespace pitlane::app
