#pragma once
// Random: the process-wide seeded random source (coin scatter, shine delays, ...). A fixed seed
// makes a headless run repeat exactly.

#include <cstdint>
#include <random>

namespace pitlane {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  // Integer in [min, max) (max exclusive); min when max <= min.
  int range(int min, int max);
  // Float in [min, max] (both inclusive).
  float range(float min, float max);
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace pitlane
