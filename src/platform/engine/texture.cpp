/*
 * Builds a one-colour picture, filling it before it is shared as a read-only Texture.
 */
#include "platform/engine/texture.h"

namespace pitlane {

Texture make_solid_texture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                           std::string name) {
  auto p = std::make_shared<Picture>();
  p->width = width > 0 ? width : 1;
  p->height = height > 0 ? height : 1;
  // Widened before multiplying, as int would overflow: 32768 x 32768 x 4 is 2^32 bytes.
  p->rgba.resize(static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height) * 4);
  for (std::size_t i = 0; i < p->rgba.size(); i += 4) {
    p->rgba[i] = r;
    p->rgba[i + 1] = g;
    p->rgba[i + 2] = b;
    p->rgba[i + 3] = a;
  }
  p->name = std::move(name);
  return p;
}

}  // namespace pitlane
