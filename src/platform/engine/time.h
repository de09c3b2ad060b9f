#pragma once
// Time values of the current frame. Scaled values follow the process-wide time scale.

#include <cstdint>

namespace pitlane {

struct Time {
  float time_scale = 1.0f;
  float delta_time = 0;           // scaled seconds of this frame (fixed_delta_time inside fixed steps)
  float unscaled_delta_time = 0;  // seconds of this frame
  double time = 0;                // scaled seconds since start; advanced as the frame begins
  double unscaled_time = 0;
  float fixed_delta_time = 0.02f;
  int max_fixed_steps_per_frame = 8;
  std::int64_t frame_count = 0;
  std::int64_t fixed_step_count = 0;
  bool in_fixed_step = false;
};

}  // namespace pitlane
