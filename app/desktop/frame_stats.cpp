/*
 * Condenses a list of frame times into a rate, averages and a high percentile, and counts frames
 * by how many display periods each one took. Times come in as seconds; the `_ms` fields are
 * converted on the way out.
 */
#include "app/desktop/frame_stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pitlane::app {

std::string FrameStats::line() const {
  return fmt::format("bench: {} frames, {:.1f} fps, mean {:.2f} ms, median {:.2f} ms, p99 {:.2f} ms", frames, fps,
                     mean_ms, median_ms, p99_ms);
}

FrameStats summarize_frames(std::vector<double> seconds) {
  FrameStats s;
  if (seconds.empty()) return s;
  std::sort(seconds.begin(), seconds.end());
  const auto n = seconds.size();
  const double total = std::accumulate(seconds.begin(), seconds.end(), 0.0);
  s.frames = static_cast<int>(n);
  s.fps = total > 0 ? static_cast<double>(n) / total : 0;
  s.mean_ms = total / static_cast<double>(n) * 1000.0;
  s.median_ms = (n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) * 0.5) * 1000.0;
  // Nearest rank: the smallest time at or above which 1% of the frames lie.
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
  // Ranks count from 1: 150 frames give ceil(148.5) = 149, so index 148.
  s.p99_ms = seconds[std::clamp<std::size_t>(rank, 1, n) - 1] * 1000.0;
  return s;
}

std::vector<int> frames_by_period(const std::vector<double>& seconds, double period, int most) {
  if (most < 1 || !(period > 0)) return {};
  std::vector<int> counts(static_cast<std::size_t>(most), 0);
  for (const double t : seconds) {
    const double periods = std::ceil(t / period);
    // Capped while still a double, so a huge ratio is not cast to int. With 16 ms periods and
    // `most` at 4, a 33 ms frame gives ceil(2.06) = 3, entry 2.
    const int i = periods >= most ? most - 1 : std::max(static_cast<int>(periods), 1) - 1;
    ++counts[static_cast<std::size_t>(i)];
  }
  return counts;
}

}  // namespace pitlane::app
