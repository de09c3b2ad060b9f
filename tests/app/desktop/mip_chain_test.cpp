#include "app/desktop/mip_chain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace pitlane::app {
namespace {

using Rgba = std::array<int, 4>;

// A width x height picture whose pixel (x, y) is `at(x, y)`, top row first.
template <class At>
std::vector<std::uint8_t> picture(int width, int height, At at) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c : at(x, y)) rgba.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return rgba;
}

Rgba pixel(const MipLevel& level, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) + x) * 4;
  return {level.rgba[i], level.rgba[i + 1], level.rgba[i + 2], level.rgba[i + 3]};
}

// Within one step of rounding.
void expect_near(const Rgba& got, const Rgba& want, const std::string& where) {
  for (std::size_t c = 0; c < 4; ++c) EXPECT_LE(std::abs(got[c] - want[c]), 1) << where << ", channel " << c;
}

TEST(MipChain, HalvesEachLevelDownToOnePixelAsGlNumbersThem) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<std::pair<int, int>> levels;
  };
  const Case cases[] = {
      {"one pixel has no smaller level", 1, 1, {}},
      {"square power of two", 8, 8, {{4, 4}, {2, 2}, {1, 1}}},
      {"tall picture keeps halving its height after the width is 1", 2, 16, {{1, 8}, {1, 4}, {1, 2}, {1, 1}}},
      {"odd sizes round down", 5, 3, {{2, 1}, {1, 1}}},
      {"one row", 4, 1, {{2, 1}, {1, 1}}},
      {"no size", 0, 4, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.width * c.height * 4), 200);
    const std::vector<MipLevel> levels = mip_chain(c.width, c.height, rgba.data());
    ASSERT_EQ(levels.size(), c.levels.size()) << c.name;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].width, c.levels[i].first) << c.name << ", level " << i + 1;
      EXPECT_EQ(levels[i].height, c.levels[i].second) << c.name << ", level " << i + 1;
      EXPECT_EQ(levels[i].rgba.size(), static_cast<std::size_t>(levels[i].width * levels[i].height * 4)) << c.name;
    }
  }
}

TEST(MipChain, AveragesColourAndAlphaApartLikeTheGpusOwnMipmaps) {
  // A see-through red pixel among opaque black ones: its red still counts a quarter (an
  // alpha-weighted filter would drop it), and so does its missing alpha.
  const std::vector<std::uint8_t> rgba = picture(2, 2, [](int x, int y) {
    return x == 0 && y == 0 ? Rgba{255, 0, 0, 0} : Rgba{0, 0, 0, 255};
  });
  const std::vector<MipLevel> levels = mip_chain(2, 2, rgba.data());
  ASSERT_EQ(levels.size(), 1u);
  expect_near(pixel(levels[0], 0, 0), {64, 0, 0, 191}, "the one pixel");
}

TEST(MipChain, KeepsEdgesOnTheHalvingGridSharpAndRowsTopFirst) {
  // Left half white, right half black; the top half see-through, the bottom opaque. A box
  // filter keeps each half to itself; a wider filter (or a flipped copy) would not.
  const std::vector<std::uint8_t> rgba = picture(8, 8, [](int x, int y) {
    const int v = x < 4 ? 255 : 0;
    return Rgba{v, v, v, y < 4 ? 0 : 255};
  });
  const std::vector<MipLevel> levels = mip_chain(8, 8, rgba.data());
  ASSERT_EQ(levels.size(), 3u);
  const MipLevel& two = levels[1];  // 2x2: one pixel per quarter
  expect_near(pixel(two, 0, 0), {255, 255, 255, 0}, "top left");
  expect_near(pixel(two, 1, 0), {0, 0, 0, 0}, "top right");
  expect_near(pixel(two, 0, 1), {255, 255, 255, 255}, "bottom left");
  expect_near(pixel(two, 1, 1), {0, 0, 0, 255}, "bottom right");
  expect_near(pixel(levels[2], 0, 0), {128, 128, 128, 128}, "the last level");
}

TEST(MipChain, KeepsAnEvenColourExactAtEveryLevel) {
  const Rgba colour{12, 130, 250, 77};
  const std::vector<std::uint8_t> rgba = picture(6, 10, [&colour](int, int) { return colour; });
  for (const MipLevel& level : mip_chain(6, 10, rgba.data())) {
    for (int y = 0; y < level.height; ++y) {
      for (int x = 0; x < level.width; ++x) {
        EXPECT_EQ(pixel(level, x, y), colour) << level.width << "x" << level.height << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace pitlane::app
