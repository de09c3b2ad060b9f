/*
 * Saves a 3 x 2 picture with write_png, decodes it through libpng and compares size and bytes,
 * then hands the writer input it must refuse. A failed decode comes back from read_png as a
 * zero-sized Read, so a broken file shows as a size mismatch. Both tests write only below the
 * fixture's directory.
 */
#include "app/desktop/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace pitlane::app {
namespace {

struct Read {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

Read read_png(const std::filesystem::path& path) {
  Read out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  // Set between the two libpng calls so the decode yields four bytes a pixel however the file
  // stores them; the buffer size below depends on it.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

class PngWriterTest : public ::testing::Test {
 protected:
  // A fresh one per test, removed with it.
  const std::filesystem::path& dir() const { return temp_.path(); }
  pitlane::testing::TempDir temp_;
};

TEST_F(PngWriterTest, PixelsRoundTripTopRowFirst) {
  // 3 x 2: distinct corners so a flipped or mirrored file shows.
  const std::vector<std::uint8_t> rgba = {
      255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,  // top row: red green blue
      10,  20, 30, 255, 40, 50,  60, 128, 70, 80, 90,  0,    // bottom row, with alpha
  };
  const auto path = dir() / "shot.png";
  std::string error;
  ASSERT_TRUE(write_png(path, 3, 2, rgba, error)) << error;
  const Read back = read_png(path);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, rgba);
}

TEST_F(PngWriterTest, RefusesBadSizesAndUnwritablePaths) {
  std::string error;
  // 2 x 2 pixels need 16 bytes, so 15 is one short.
  EXPECT_FALSE(write_png(dir() / "a.png", 2, 2, std::vector<std::uint8_t>(15), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir() / "a.png"));
  EXPECT_FALSE(write_png(dir() / "b.png", 0, 0, {}, error));
  // Cleared so that the message checked below can only come from the write into a directory that
  // was never made.
  error.clear();
  EXPECT_FALSE(write_png(dir() / "missing" / "c.png", 1, 1, std::vector<std::uint8_t>(4), error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace pitlane::app
