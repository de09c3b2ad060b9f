#include "platform/net/picture_decoder.h"

// libjpeg's header needs stdio's FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pitlane {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Empty when a picture of w x h pixels may be decoded, else why not.
std::string size_refusal(long long w, long long h) {
  const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w <= 0 || h <= 0) return "a picture of " + size;
  if (w > kMaxPictureSide || h > kMaxPictureSide) {
    return size + " is over the limit of " + std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
  }
  if (static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) * 4 > kMaxPictureBytes) {
    return size + " is over the limit of " + std::to_string(kMaxPictureBytes >> 20) + " MiB of pixels";
  }
  return {};
}

std::optional<Picture> refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return std::nullopt;
}

std::optional<Picture> decode_png(std::string_view bytes, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The simplified API reads the header here and reports failures (it never longjmps into us).
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    png_image_free(&image);
    return refuse(why, "damaged PNG header");
  }
  if (std::string refusal = size_refusal(image.width, image.height); !refusal.empty()) {
    png_image_free(&image);
    return refuse(why, "PNG of " + refusal);
  }
  image.format = PNG_FORMAT_RGBA;
  Picture out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return refuse(why, "damaged or truncated PNG");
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
  const char* refusal = nullptr;  // set before returning false for a reason other than damage
  long long width = 0;
  long long height = 0;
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
  // Bounds the working memory of a hostile progressive file, whatever its header says (a
  // progressive picture within the size limit needs 24 MiB of coefficients at most).
  cinfo.mem->max_memory_to_use = 64L * 1024 * 1024;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  err.width = cinfo.image_width;
  err.height = cinfo.image_height;
  if (!size_refusal(cinfo.image_width, cinfo.image_height).empty()) {
    err.refusal = "size";
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 || !size_refusal(cinfo.output_width, cinfo.output_height).empty()) return false;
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

std::optional<Picture> decode_jpeg(std::string_view bytes, std::string* why) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegError err;
  Picture out;
  std::vector<unsigned char> row;
  const bool ok = decode_jpeg_into(bytes, cinfo, err, out, row);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    if (err.refusal != nullptr) return refuse(why, "JPEG of " + size_refusal(err.width, err.height));
    return refuse(why, "damaged or truncated JPEG");
  }
  return out;
}

}  // namespace

std::optional<Picture> decode_picture(std::string_view bytes, std::string* why) {
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return decode_png(bytes, why);
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff) {
    return decode_jpeg(bytes, why);
  }
  return refuse(why, "not a PNG or JPEG file");
}

namespace {

// The source range [begin, end) that destination index i of n covers out of `size`: every
// source pixel lands in exactly one destination pixel.
std::pair<int, int> span_of(int i, int n, int size) {
  const auto begin = static_cast<int>(static_cast<long long>(i) * size / n);
  const auto end = static_cast<int>(static_cast<long long>(i + 1) * size / n);
  return {begin, std::max(end, begin + 1)};
}

}  // namespace

Picture scale_down(Picture picture, int max_width, int max_height) {
  max_width = std::max(max_width, 1);
  max_height = std::max(max_height, 1);
  const int w = picture.width;
  const int h = picture.height;
  if (w <= 0 || h <= 0 || picture.rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 ||
      (w <= max_width && h <= max_height)) {
    return picture;
  }
  const int nw = std::min(w, max_width);
  const int nh = std::min(h, max_height);
  Picture out;
  out.width = nw;
  out.height = nh;
  out.name = std::move(picture.name);
  out.rgba.resize(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
  // One row of sums per destination row: alpha-weighted colour and alpha, and the pixel count.
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(nw) * 4);
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(nw));
  std::vector<int> column_of(static_cast<std::size_t>(w));
  for (int x = 0; x < nw; ++x) {
    const auto [x0, x1] = span_of(x, nw, w);
    for (int sx = x0; sx < x1; ++sx) column_of[static_cast<std::size_t>(sx)] = x;
  }
  for (int y = 0; y < nh; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    const auto [y0, y1] = span_of(y, nh, h);
    for (int sy = y0; sy < y1; ++sy) {
      const std::uint8_t* src = picture.rgba.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) * 4;
      for (int sx = 0; sx < w; ++sx, src += 4) {
        const auto x = static_cast<std::size_t>(column_of[static_cast<std::size_t>(sx)]);
        const std::uint64_t a = src[3];
        sums[x * 4 + 0] += src[0] * a;
        sums[x * 4 + 1] += src[1] * a;
        sums[x * 4 + 2] += src[2] * a;
        sums[x * 4 + 3] += a;
        ++counts[x];
      }
    }
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) * 4;
    for (std::size_t x = 0; x < static_cast<std::size_t>(nw); ++x, dst += 4) {
      const std::uint64_t alpha = sums[x * 4 + 3];
      for (std::size_t c = 0; c < 3; ++c) {
        dst[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sums[x * 4 + c] + alpha / 2) / alpha);
      }
      dst[3] = static_cast<std::uint8_t>((alpha + counts[x] / 2) / counts[x]);
    }
  }
  return out;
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
