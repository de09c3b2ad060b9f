#include "platform/net/download.h"

#include "platform/net/picture_decoder.h"

namespace pitlane {

Texture Download::texture() {
  if (texture_) return texture_;
  std::optional<Picture> picture;
  if (ok()) picture = decode_picture(body_);
  if (picture) {
    picture->name = url_;
    texture_ = std::make_shared<const Picture>(std::move(*picture));
  } else {
    texture_ = placeholder_texture();
  }
  return texture_;
}

}  // namespace pitlane
