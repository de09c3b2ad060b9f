#pragma once
// Decoding of pictures that come from the network (hostile input): PNG and JPEG only, from
// memory. The dimensions are read from the header and checked before any pixel is decoded, so a
// small file that announces a huge picture costs nothing.

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/texture.h"

namespace pitlane {

inline constexpr int kMaxPictureSide = 4096;

// RGBA pixels, rows top to bottom; nullopt for anything that is not a complete, valid PNG or
// JPEG of at most kMaxPictureSide x kMaxPictureSide pixels (a truncated or corrupt file too).
[[nodiscard]] std::optional<Picture> decode_picture(std::string_view bytes);

// The picture shown where a download did not yield one: 8 x 8 opaque mid grey named
// "placeholder". A fresh handle on every call.
[[nodiscard]] Texture placeholder_texture();

// A PNG file of `picture` (RGBA, 8 bits a channel); empty on failure. For screenshots and for
// tests that need real files to serve.
[[nodiscard]] std::string encode_png(const Picture& picture);

}  // namespace pitlane
