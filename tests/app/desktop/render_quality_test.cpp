/*
 * Puts display.quality into a Settings as text and checks which level RenderQuality::from picks,
 * then walks the levels in neighbouring pairs to compare their costs. Levels asked for directly
 * through at_level are held to the same range as those from the setting.
 */
#include "app/desktop/render_quality.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/settings.h"

namespace pitlane::app {
namespace {

RenderQuality from_text(const std::string& value) {
  Settings s;
  s.set("display.quality", value);
  return RenderQuality::from(s);
}

TEST(RenderQuality, TheSettingPicksALevelWithinTheLevelsThereAre) {
  struct Case {
    const char* value;
    int level;
  };
  // Fractions go to the nearest level (1.4 to 1, 1.6 to 2), numbers out of range stop at the
  // nearer end (-5 to 0, 99 to 3), and a word falls back to 2.
  const Case cases[] = {
      {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"1.4", 1}, {"1.6", 2}, {"-5", 0}, {"99", 3}, {"fast", 2}, {"", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(from_text(c.value).level, c.level) << "display.quality = " << c.value;
  EXPECT_EQ(RenderQuality::from(Settings()).level, RenderQuality::kDefault);
  EXPECT_EQ(RenderQuality::at_level(-1).level, RenderQuality::kLowest);
  EXPECT_EQ(RenderQuality::at_level(7).level, RenderQuality::kHighest);
}

// A lower level never costs more than a higher one: each step down draws no more shadow texels,
// no more lookups and no farther.
TEST(RenderQuality, EachLevelDownCostsNoMore) {
  // Starts one above the lowest: at_level clamps, so a pair below it would compare a level with
  // itself.
  for (int level = RenderQuality::kLowest + 1; level <= RenderQuality::kHighest; ++level) {
    const RenderQuality high = RenderQuality::at_level(level);
    const RenderQuality low = RenderQuality::at_level(level - 1);
    EXPECT_LE(low.shadow_map_size, high.shadow_map_size) << level;
    EXPECT_LE(low.shadow_taps, high.shadow_taps) << level;
    EXPECT_LE(low.shadow_distance, high.shadow_distance) << level;
    EXPECT_LE(low.draw_distance, high.draw_distance) << level;
    EXPECT_LE(low.small_things_reach, high.small_things_reach) << level;
  }
  EXPECT_EQ(RenderQuality::at_level(RenderQuality::kLowest).shadow_map_size, 0) << "the lowest level has no shadows";
  EXPECT_GT(RenderQuality::at_level(RenderQuality::kDefault).shadow_map_size, 0) << "the default level has shadows";
}

}  // namespace
}  // namespace pitlane::app
