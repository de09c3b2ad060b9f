#include "platform/engine/random.h"

namespace pitlane {

int Random::range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(engine_);
}

float Random::range(float min, float max) {
  if (max < min) std::swap(min, max);
  if (min == max) return min;
  // Both ends included (uniform_real_distribution never returns max): one of 2^24 + 1 evenly
  // spaced steps, each exact in a float, with the last step giving max itself.
  constexpr std::uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint32_t> d(0, kSteps);
  const std::uint32_t k = d(engine_);
  if (k == kSteps) return max;
  const float v = min + (max - min) * (static_cast<float>(k) / static_cast<float>(kSteps));
  return v < max ? v : max;
}

}  // namespace pitlane
