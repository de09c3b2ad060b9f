// Writes small PNG and JPEG files into a directory, as a starting corpus for fuzz_picture (no
// binary files live in the repository):  picture_seeds build/fuzz-corpus/picture

// libjpeg's header needs stdio's FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/picture_decoder.h"

namespace {

pitlane::Picture pattern(int w, int h, bool alpha) {
  pitlane::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = static_cast<std::uint8_t>(i * 7);
    p.rgba[i + 1] = static_cast<std::uint8_t>(i / 3);
    p.rgba[i + 2] = static_cast<std::uint8_t>(255 - i);
    p.rgba[i + 3] = alpha ? static_cast<std::uint8_t>(i * 13) : 255;
  }
  return p;
}

std::string jpeg(int w, int h, bool progressive, bool gray) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w * cinfo.input_components));
  while (cinfo.next_scanline < cinfo.image_height) {
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<unsigned char>(x * 5 + cinfo.next_scanline * 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(mem), size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

// fuzz_picture reads two bytes of shrink bounds before the picture: 4 x 3 here, so the seeds
// reach the shrinking too.
void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << std::string("\x03\x02", 2) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  write(dir / "rgba.png", pitlane::encode_png(pattern(7, 5, true)));
  write(dir / "opaque.png", pitlane::encode_png(pattern(16, 16, false)));
  write(dir / "baseline.jpg", jpeg(17, 9, false, false));
  write(dir / "progressive.jpg", jpeg(24, 16, true, false));
  write(dir / "gray.jpg", jpeg(8, 8, false, true));
  return 0;
}
