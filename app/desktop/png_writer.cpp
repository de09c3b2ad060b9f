/*
 * Checks that the pixel buffer matches the stated size, then has libpng stream it into a freshly
 * opened file row by row, with every failure coming back as false.
 */
#include "app/desktop/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace pitlane::app {

namespace {

// The libpng part on its own, with nothing but plain data in its frame, so the longjmp that
// libpng uses for errors skips no destructor.
bool encode(std::FILE* file, int width, int height, const std::uint8_t* rgba) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A failing libpng call below jumps back here with a nonzero result, so this has to come before
  // them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding: at width 100 a row takes 400 bytes and row 2 starts at byte
  // 800.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) png_write_row(png, rgba + static_cast<std::size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               std::string& error) {
  // The signs are tested first because a negative int cast to size_t would turn huge.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    error = "bad picture size for " + path.string();
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write " + path.string();
    return false;
  }
  bool ok = encode(file, width, height, rgba.data());
  // fclose flushes what is still buffered, so a full disk may show up only here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path.string();
    // The error_code overload does not throw, and `ec` is dropped so the write failure stays the
    // one reported.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  return ok;
}

}  // namespace pitlane::app
