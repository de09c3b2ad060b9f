// Picture decoding on hostile bytes: whatever comes back is a complete RGBA picture within the
// size limits, a refusal always says why, and shrinking it to bounds taken from the input keeps
// it complete and within those bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/picture_decoder.h"

namespace {

bool complete(const pitlane::Picture& p) {
  return p.width > 0 && p.height > 0 &&
         p.rgba.size() == static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes: the bounds a presenter would shrink the picture to.
  const int max_width = data[0] + 1;
  const int max_height = data[1] + 1;
  std::string why;
  auto picture = pitlane::decode_picture(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), &why);
  if (!picture) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (!complete(*picture) || picture->width > pitlane::kMaxPictureSide || picture->height > pitlane::kMaxPictureSide ||
      picture->rgba.size() > pitlane::kMaxPictureBytes) {
    std::abort();
  }
  const int width = picture->width;
  const int height = picture->height;
  const pitlane::Picture small = pitlane::scale_down(std::move(*picture), max_width, max_height);
  if (!complete(small) || small.width != std::min(width, max_width) || small.height != std::min(height, max_height)) {
    std::abort();
  }
  return 0;
}
