// Picture decoding on hostile bytes: whatever comes back is a complete RGBA picture within the
// size limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto picture = pitlane::decode_picture(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!picture) return 0;
  if (picture->width <= 0 || picture->height <= 0 || picture->width > pitlane::kMaxPictureSide ||
      picture->height > pitlane::kMaxPictureSide ||
      picture->rgba.size() !=
          static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4) {
    std::abort();
  }
  return 0;
}
