#pragma once
// FrameStats: what a run of timed frames comes to, as the frame benchmark prints it.

#include <string>
#include <vector>

namespace pitlane::app {

struct FrameStats {
  int frames = 0;
  double fps = 0;  // frames divided by their total time
  double mean_ms = 0;
  double median_ms = 0;
  double p99_ms = 0;  // 99 in 100 frames took no longer (nearest rank)

  // One line: "bench: N frames, F fps, mean M ms, median D ms, p99 P ms".
  [[nodiscard]] std::string line() const;
};

// Frame times in seconds; an empty list gives all zeros.
FrameStats summarize_frames(std::vector<double> seconds);

// How many frames fit in 1, 2, ... `most` periods of `period` seconds each (a frame is
// presented on a vsync, so one just over two periods waits for the third): entry i counts the
// frames longer than i periods that fit in i + 1, the last entry also every longer one. Empty
// when `most` < 1 or `period` <= 0.
std::vector<int> frames_by_period(const std::vector<double>& seconds, double period, int most);

}  // namespace pitlane::app
