#pragma once
// Measures of rendered sound for tests: the fundamental frequency and the loudness.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pitlane::testing {

// Frequency of a waveform from its rising crossings, with hysteresis (a Schmitt trigger) so
// that overtones and noise riding on the fundamental do not count as cycles of their own.
inline double fundamental_hz(const std::vector<float>& s, int rate) {
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::fabs(x));
  const float h = peak * 0.3f;
  bool high = s.empty() || s[0] > 0;
  long first = -1;
  long last = -1;
  int cycles = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float x = s[i];
    if (!high && x > h) {
      high = true;
      if (first < 0) {
        first = static_cast<long>(i);
      } else {
        ++cycles;
      }
      last = static_cast<long>(i);
    } else if (high && x < -h) {
      high = false;
    }
  }
  return cycles > 0 ? static_cast<double>(cycles) * rate / static_cast<double>(last - first) : 0.0;
}

// Root mean square of the samples from `from` on.
inline double rms(const std::vector<float>& s, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return s.size() > from ? std::sqrt(sum / static_cast<double>(s.size() - from)) : 0.0;
}

}  // namespace pitlane::testing
