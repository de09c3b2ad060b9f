/*
 * Exercises a per-category tally of draw calls and triangles: draws go in one by one, then come
 * back per category, as a sum, or as one benchmark line averaged over a number of frames.
 */
#include "app/desktop/draw_counters.h"

#include <gtest/gtest.h>

#include <string>

namespace pitlane::app {
namespace {

TEST(DrawCountersTest, TalliesEachCategoryAndTheirSum) {
  DrawCounters c;
  c.add(DrawCategory::Terrain, 512);
  c.add(DrawCategory::Terrain, 128);
  c.add(DrawCategory::Shadow, 12);
  c.add(DrawCategory::Ui, 0);
  EXPECT_EQ(c.of(DrawCategory::Terrain).draws, 2u);
  EXPECT_EQ(c.of(DrawCategory::Terrain).triangles, 640u);
  EXPECT_EQ(c.of(DrawCategory::Shadow).triangles, 12u);
  EXPECT_EQ(c.of(DrawCategory::Ui).draws, 1u);  // an empty draw is still a call
  EXPECT_EQ(c.of(DrawCategory::Cars).draws, 0u);
  EXPECT_EQ(c.total().draws, 4u);
  EXPECT_EQ(c.total().triangles, 652u);
  c.clear();
  EXPECT_EQ(c.total().draws, 0u);
  EXPECT_EQ(c.total().triangles, 0u);
}

// The benchmark's line gives means per frame, rounded, and names every category.
TEST(DrawCountersTest, LineGivesRoundedMeansPerFrame) {
  DrawCounters c;
  for (int frame = 0; frame < 4; ++frame) {
    c.add(DrawCategory::Road, 100);
    c.add(DrawCategory::Road, 1);
    if (frame % 2 == 0) c.add(DrawCategory::Sky, 3);  // every other frame: 1.5 draws a frame
  }
  // Four frames hold 8 road draws of 404 triangles and 2 sky draws of 6, so the means are 10 / 4 =
  // 2.5 draws and 410 / 4 = 102.5 triangles; halves round up, to 3 and 103.
  const std::string line = c.line(4);
  EXPECT_EQ(line.rfind("bench draws: 3 draws, 103 triangles per frame; ", 0), 0u) << line;
  EXPECT_NE(line.find("road 2/101"), std::string::npos) << line;
  EXPECT_NE(line.find("sky 1/2"), std::string::npos) << line;
  for (int i = 0; i < kDrawCategories; ++i) {
    const std::string name = category_name(static_cast<DrawCategory>(i));
    EXPECT_NE(line.find(name + " "), std::string::npos) << name << " missing from: " << line;
  }
  // Zero frames must give zeros, not a division by zero.
  EXPECT_EQ(DrawCounters{}.line(0).rfind("bench draws: 0 draws, 0 triangles per frame", 0), 0u);
}

}  // namespace
}  // namespace pitlane::app
