#include "platform/net/picture_decoder.h"

// libjpeg's header needs stdio's FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace pitlane {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool side_ok(long long w, long long h) { return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

std::optional<Picture> decode_png(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The simplified API reads the header here and reports failures (it never longjmps into us).
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  if (!side_ok(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Picture out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Warnings of the simplified reader are kept in the message but do not fail the image; a
  // damaged image data stream fails png_image_finish_read itself.
  png_image_free(&image);
  return out;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool corrupt = false;
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void jpeg_message(j_common_ptr cinfo, int level) {
  // Level -1 is a warning about corrupt data (a truncated file among them): libjpeg would go on
  // and fill the rest with grey, but a half picture is not the picture that was sent.
  if (level < 0) reinterpret_cast<JpegError*>(cinfo->err)->corrupt = true;
}

void jpeg_silent(j_common_ptr /*cinfo*/) {}

// Everything that must survive a longjmp lives in the caller, so this frame holds nothing
// with a destructor between setjmp and the jump.
bool decode_jpeg_into(std::string_view bytes, jpeg_decompress_struct& cinfo, JpegError& err, Picture& out,
                      std::vector<unsigned char>& row) {
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_message;
  err.mgr.output_message = jpeg_silent;
  if (setjmp(err.jump) != 0) return false;
  jpeg_create_decompress(&cinfo);
  // Bounds the working memory of a hostile progressive file, whatever its header says.
  cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!side_ok(cinfo.image_width, cinfo.image_height)) return false;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 || !side_ok(cinfo.output_width, cinfo.output_height)) return false;
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  row.resize(static_cast<std::size_t>(out.width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    const std::size_t y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) return false;
    unsigned char* dst = out.rgba.data() + y * static_cast<std::size_t>(out.width) * 4;
    for (int x = 0; x < out.width; ++x) {
      dst[x * 4 + 0] = row[static_cast<std::size_t>(x) * 3 + 0];
      dst[x * 4 + 1] = row[static_cast<std::size_t>(x) * 3 + 1];
      dst[x * 4 + 2] = row[static_cast<std::size_t>(x) * 3 + 2];
      dst[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  return !err.corrupt;
}

std::optional<Picture> decode_jpeg(std::string_view bytes) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegError err;
  Picture out;
  std::vector<unsigned char> row;
  const bool ok = decode_jpeg_into(bytes, cinfo, err, out, row);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<Picture> decode_picture(std::string_view bytes) {
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return decode_png(bytes);
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff) {
    return decode_jpeg(bytes);
  }
  return std::nullopt;
}

Texture placeholder_texture() { return make_solid_texture(8, 8, 128, 128, 128, 255, "placeholder"); }

std::string encode_png(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
    return {};
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr) == 0) return {};
  std::string out(size, '\0');
  if (png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr) == 0) return {};
  out.resize(size);
  return out;
}

}  // namespace pitlane
