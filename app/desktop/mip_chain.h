#pragma once
// The smaller copies of a picture that a texture is sampled from when it is drawn small, made
// on the CPU. glGenerateMipmap would make them on the GPU, but a software GL driver builds a
// blit program for it the first time it is called, and that took longer than everything else
// the first frame draws.

#include <cstdint>
#include <vector>

namespace pitlane::app {

struct MipLevel {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height RGBA pixels, top row first
};

// Levels 1 and on of the width x height RGBA picture `rgba`, as GL numbers them: each half the
// size of the one before (rounded down, never below 1), down to 1x1, each a box-filtered copy of
// the one before with colour and alpha averaged apart (as glGenerateMipmap does). Empty for a
// 1x1 picture, or when the size is not positive.
[[nodiscard]] std::vector<MipLevel> mip_chain(int width, int height, const std::uint8_t* rgba);

}  // namespace pitlane::app
