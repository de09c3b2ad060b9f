/*
 * Checks that the fill amount of an Image is brought into 0 to 1 when it is written, by reading
 * back plain, infinite and NaN values and by draining a bar past empty.
 */
#include "platform/ui/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

TEST(ImageTest, FillAmountIsClampedToZeroToOneOnWrite) {
  struct Case {
    float written;
    float read;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.25f, 0.25f}, {0.0f, 0.0f},           {1.0f, 1.0f}, {-0.01f, 0.0f},
      {1.01f, 1.0f},  {-kInf, 0.0f},          {kInf, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {1e-7f, 1e-7f}, {0.999999f, 0.999999f},
  };
  World world;
  auto& image = world->create_object("Bar").add_component<Image>();
  EXPECT_EQ(image.fill_amount(), 1.0f) << "a new image is full";
  for (const Case& c : cases) {
    // Each row starts from 0.5, a value that no row expects, so a write that was dropped would
    // show.
    image.set_fill_amount(0.5f);
    image.set_fill_amount(c.written);
    EXPECT_EQ(image.fill_amount(), c.read) << "written " << c.written;
  }
}

TEST(ImageTest, HealthBarDrainedPastEmptyReadsEmptyAndRefillsFromThere) {
  // A bar lowered by a fixed step per hit must not go negative and then need extra hits to
  // show anything again.
  World world;
  auto& bar = world->create_object("Health").add_component<Image>();
  // Eight steps of 0.2 from 1 would reach -0.6 without the clamp, and one refill would then still
  // read below zero.
  for (int hit = 0; hit < 8; ++hit) bar.set_fill_amount(bar.fill_amount() - 0.2f);
  EXPECT_EQ(bar.fill_amount(), 0.0f);
  bar.set_fill_amount(bar.fill_amount() + 0.2f);
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.2f);
}

}  // namespace
}  // namespace pitlane
