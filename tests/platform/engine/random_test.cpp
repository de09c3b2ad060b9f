/*
 * Checks random ranges by drawing many values and testing each against its bounds. Float ranges
 * may be given in reverse and may return either bound, while integer ranges stop below max. Two
 * generators with one seed are drawn in step to show that the sequence repeats.
 */
#include "platform/engine/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace pitlane {
namespace {

TEST(Random, FloatRangesStayWithinBothBoundsAndRepeatWithTheSeed) {
  struct Case {
    float min, max;
  };
  const Case cases[] = {{-500, 500}, {0.3f, 0.6f}, {0.25f, 0.5f}, {140, 640}, {5, -5}, {1e-7f, 2e-7f}};
  for (const Case& c : cases) {
    Random a(42);
    Random b(42);
    const float lo = c.min < c.max ? c.min : c.max;
    const float hi = c.min < c.max ? c.max : c.min;
    // Each starts at the opposite bound, so the draws pull them apart.
    float seen_lo = hi;
    float seen_hi = lo;
    for (int i = 0; i < 20000; ++i) {
      const float v = a.range(c.min, c.max);
      ASSERT_EQ(v, b.range(c.min, c.max)) << "the same seed gives the same draws";
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seen_lo = v < seen_lo ? v : seen_lo;
      seen_hi = v > seen_hi ? v : seen_hi;
    }
    // The draws cover the range, not a corner of it.
    EXPECT_LT(seen_lo, lo + (hi - lo) * 0.01f) << c.min << ".." << c.max;
    // For 140 to 640 one percent is 5, so some draw must exceed 635.
    EXPECT_GT(seen_hi, hi - (hi - lo) * 0.01f) << c.min << ".." << c.max;
  }
}

TEST(Random, EmptyRangesGiveTheirBound) {
  Random r(7);
  EXPECT_EQ(r.range(3.5f, 3.5f), 3.5f);
  EXPECT_EQ(r.range(4, 4), 4);
  EXPECT_EQ(r.range(5, 2), 5) << "integer ranges are [min, max): an empty one gives min";
  for (int i = 0; i < 1000; ++i) {
    const int v = r.range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
  }
}

}  // namespace
}  // namespace pitlane
