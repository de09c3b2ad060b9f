#pragma once
// Decoding of pictures that come from the network (hostile input): PNG and JPEG only, from
// memory. The dimensions are read from the header and checked before any pixel buffer is
// allocated, so a small file that announces a huge picture costs nothing: a 73 KB PNG can
// announce 4096 x 4096, which is 64 MiB of pixels.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/texture.h"

namespace pitlane {

// The largest picture decoded: at most kMaxPictureSide on either side and kMaxPictureBytes of
// RGBA pixels.
inline constexpr int kMaxPictureSide = 2048;
inline constexpr std::size_t kMaxPictureBytes = std::size_t{16} << 20;

// RGBA pixels, rows top to bottom; nullopt for anything that is not a complete, valid PNG or
// JPEG within the limits above (a truncated or corrupt file too). `why`, when given, then
// receives a description ("4096 x 4096 pixels is over the limit of 2048 x 2048", ...).
[[nodiscard]] std::optional<Picture> decode_picture(std::string_view bytes, std::string* why = nullptr);

// `picture` made at most `max_width` wide and `max_height` high, each side on its own (a
// presenter stretches a picture over its rect, so detail beyond it is never seen), by averaging
// the pixels each new pixel covers, weighted by their alpha so transparent pixels do not darken
// the edges. A side already within its bound keeps its size; bounds below 1 count as 1.
[[nodiscard]] Picture scale_down(Picture picture, int max_width, int max_height);

// The picture shown where a download did not yield one: 8 x 8 opaque mid grey named
// "placeholder". A fresh handle on every call.
[[nodiscard]] Texture placeholder_texture();

// A PNG file of `picture` (RGBA, 8 bits a channel); empty on failure. For screenshots and for
// tests that need real files to serve.
[[nodiscard]] std::string encode_png(const Picture& picture);

}  // namespace pitlane
