/*
 * Checks how a comma-separated skip list is parsed and what the result then drops. A table of
 * lists is compared by the names read back, the error and any(); a second test asks about each
 * draw category in turn.
 */
#include "app/desktop/bench_skip.h"

#include <gtest/gtest.h>

#include <string>

namespace pitlane::app {
namespace {

TEST(BenchSkip, ReadsTheListItIsGiven) {
  struct Case {
    const char* name;
    const char* list;
    const char* leaves_out;  // names() afterwards
    bool error;
  };
  const Case cases[] = {
      {"empty", "", "", false},
      {"one category", "terrain", "terrain", false},
      {"spaces and empty items", " road ,, sky ,", "road,sky", false},
      {"switches after categories", "fog,cars,lighting", "cars,fog,lighting", false},
      {"the shadow pass is a switch", "shadow", "shadow", false},
      {"the lookups alone", "shadow-lookup", "shadow-lookup", false},
      {"twice is once", "ui,ui", "ui", false},
      {"an unknown name", "terrian,road", "road", true},
      {"the shadow category is not a name of its own", "Shadow", "", true},
  };
  for (const Case& c : cases) {
    std::string error;
    const BenchSkip skip = BenchSkip::parse(c.list, error);
    // names() keeps its own order, switches after categories, so "fog,cars,lighting" comes back as
    // "cars,fog,lighting".
    EXPECT_EQ(skip.names(), c.leaves_out) << c.name;
    // An unknown name sets the error without discarding the rest: "terrian,road" reports one and
    // still skips road.
    EXPECT_EQ(!error.empty(), c.error) << c.name << ": " << error;
    // An error alone is not a skip: "Shadow" is rejected and any() stays false.
    EXPECT_EQ(skip.any(), std::string(c.leaves_out).size() > 0) << c.name;
  }
}

// What the device consults per draw: the named categories and nothing else; the shadow switch
// also drops the shadow pass's draws.
TEST(BenchSkip, DropsTheDrawsOfWhatItNames) {
  std::string error;
  const BenchSkip skip = BenchSkip::parse("scenery,effects,shadow", error);
  ASSERT_TRUE(error.empty()) << error;
  // Relies on the category values running from 0 without gaps up to kDrawCategories.
  for (int i = 0; i < kDrawCategories; ++i) {
    const auto c = static_cast<DrawCategory>(i);
    const bool dropped = c == DrawCategory::Scenery || c == DrawCategory::Effects || c == DrawCategory::Shadow;
    EXPECT_EQ(skip.draws(c), !dropped) << category_name(c);
  }
  EXPECT_TRUE(skip.shadow);
  EXPECT_FALSE(skip.fog);
  const BenchSkip none = BenchSkip::parse("", error);
  for (int i = 0; i < kDrawCategories; ++i) EXPECT_TRUE(none.draws(static_cast<DrawCategory>(i)));
  EXPECT_FALSE(none.any());
}

}  // namespace
}  // namespace pitlane::app
