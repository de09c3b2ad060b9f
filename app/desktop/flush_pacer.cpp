/*
 * Spots software rasterizers by name and keeps the running triangle count that decides before
 * which draws the driver is flushed.
 */
#include "app/desktop/flush_pacer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pitlane::app {

std::uint64_t FlushPacer::every_for(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa's two, chromium's own (also behind ANGLE's Vulkan), and Windows' fallback driver.
  for (const std::string_view name : {"llvmpipe", "softpipe", "swiftshader", "basic render driver"}) {
    if (lower.find(name) != std::string::npos) return kSoftwareEvery;
  }
  return 0;
}

bool FlushPacer::before_draw(std::uint64_t triangles) {
  const bool flush = every_ > 0 && pending_ >= every_;
  if (flush) pending_ = 0;
  // Counted after the check, towards the next flush: at 300, draws of 200, 150 and 10 flush only
  // before the third.
  pending_ += triangles;
  return flush;
}

}  // namespace pitlane::app
