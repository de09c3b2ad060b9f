#pragma once
// Pictures shared by the UI, renderers and downloads. A Texture is an immutable RGBA picture
// behind a shared handle; content/ makes them in code and the net package decodes them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pitlane {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  std::string name;
};

using Texture = std::shared_ptr<const Picture>;

// A sprite names a picture (the whole texture) for Image components.
struct Sprite {
  Texture texture;
  std::string name;
  [[nodiscard]] explicit operator bool() const { return static_cast<bool>(texture); }
};

// A one-colour picture (placeholders, generated content).
Texture make_solid_texture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255,
                           std::string name = {});

}  // namespace pitlane
