#include "platform/engine/random.h"

namespace pitlane {

int Random::range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(engine_);
}

float Random::range(float min, float max) {
  if (max < min) std::swap(min, max);
  // uniform_real_distribution is half-open; the tiny bias toward min does not matter here.
  std::uniform_real_distribution<float> d(min, max);
  return min == max ? min : d(engine_);
}

}  // namespace pitlane
