/*
 * Checks the benchmark's figures from a list of frame times in seconds: the summary of rate, mean,
 * median and 99th percentile, the text line made from it, and the count of frames by how many
 * display periods each one needs.
 */
#include "app/desktop/frame_stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace pitlane::app {
namespace {

TEST(FrameStats, SummarisesFrameTimes) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
    double fps, mean_ms, median_ms, p99_ms;
  };
  // A hundred frames of 10 ms with one of 50 total 1040 ms: a mean of 10.4 and 100 / 1.04 fps. The
  // 99th of the sorted times is still 10 ms; a second slow frame moves it to 40.
  std::vector<double> hundred(100, 0.010);
  hundred[37] = 0.050;  // one slow frame of a hundred is the 99th percentile's edge
  std::vector<double> two_slow = hundred;
  two_slow[80] = 0.040;
  const Case cases[] = {
      {"one frame", {0.020}, 50, 20, 20, 20},
      {"odd count, unsorted: the middle one", {0.030, 0.010, 0.020}, 50, 20, 20, 30},
      {"even count: between the middle two", {0.010, 0.020, 0.030, 0.040}, 40, 25, 25, 40},
      {"one slow frame in a hundred is not the 99th percentile", hundred, 100 / 1.04, 10.4, 10, 10},
      {"two slow frames in a hundred: the lesser is", two_slow, 100 / 1.07, 10.7, 10, 40},
  };
  for (const Case& c : cases) {
    const FrameStats s = summarize_frames(c.seconds);
    EXPECT_EQ(s.frames, static_cast<int>(c.seconds.size())) << c.name;
    EXPECT_NEAR(s.fps, c.fps, 1e-6) << c.name;
    EXPECT_NEAR(s.mean_ms, c.mean_ms, 1e-6) << c.name;
    EXPECT_NEAR(s.median_ms, c.median_ms, 1e-6) << c.name;
    EXPECT_NEAR(s.p99_ms, c.p99_ms, 1e-6) << c.name;
  }
}

TEST(FrameStats, NoFramesIsAllZerosAndTheLineSaysSo) {
  const FrameStats s = summarize_frames({});
  EXPECT_EQ(s.frames, 0);
  EXPECT_EQ(s.fps, 0);
  EXPECT_EQ(s.line(), "bench: 0 frames, 0.0 fps, mean 0.00 ms, median 0.00 ms, p99 0.00 ms");
  EXPECT_EQ(summarize_frames({0.004, 0.006}).line(),
            "bench: 2 frames, 200.0 fps, mean 5.00 ms, median 5.00 ms, p99 6.00 ms");
}

TEST(FrameStats, CountsFramesByTheVsyncsTheyFitIn) {
  constexpr double kVsync = 1.0 / 60;
  struct Case {
    const char* name;
    std::vector<double> seconds;
    double period;
    int most;
    // Entry i counts frames that need i + 1 periods, and the last also takes all longer ones. At
    // 60 Hz a period is about 16.7 ms, so 30 ms needs two and 34 ms needs three.
    std::vector<int> counts;
  };
  const Case cases[] = {
      {"each in the fewest periods it fits in", {0.016, 0.030, 0.034, 0.049}, kVsync, 4, {1, 1, 2, 0}},
      {"just over two periods needs the third", {2.02 * kVsync, 1.98 * kVsync}, kVsync, 4, {0, 1, 1, 0}},
      {"the last entry takes the longer ones", {0.070, 0.5, 0.040}, kVsync, 3, {0, 0, 3}},
      {"a frame of no time fits in one", {0.0, 0.001}, kVsync, 2, {2, 0}},
      {"no frames", {}, kVsync, 3, {0, 0, 0}},
      {"no entries", {0.016}, kVsync, 0, {}},
      {"no period", {0.016}, 0, 3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(frames_by_period(c.seconds, c.period, c.most), c.counts) << c.name;
}

}  // namespace
}  // namespace pitlane::app
