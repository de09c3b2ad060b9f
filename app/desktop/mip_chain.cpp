#include "app/desktop/mip_chain.h"

#include <stb_image_resize.h>

#include <algorithm>

namespace pitlane::app {

std::vector<MipLevel> mip_chain(int width, int height, const std::uint8_t* rgba) {
  std::vector<MipLevel> levels;
  if (width <= 0 || height <= 0 || rgba == nullptr) return levels;
  const std::uint8_t* source = rgba;
  int w = width;
  int h = height;
  while (w > 1 || h > 1) {
    MipLevel level;
    level.width = std::max(w / 2, 1);
    level.height = std::max(h / 2, 1);
    level.rgba.resize(static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4);
    // Straight (not alpha-weighted) averages, as the GPU's own mipmaps have: a faded edge keeps
    // the colour it was painted with.
    const int ok = stbir_resize_uint8_generic(source, w, h, 0, level.rgba.data(), level.width, level.height, 0, 4,
                                              STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                              STBIR_COLORSPACE_LINEAR, nullptr);
    if (ok == 0) break;  // out of memory: the levels made so far still serve
    levels.push_back(std::move(level));
    source = levels.back().rgba.data();
    w = levels.back().width;
    h = levels.back().height;
  }
  return levels;
}

}  // namespace pitlane::app
