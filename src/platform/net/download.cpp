#include "platform/net/download.h"

namespace pitlane {

Texture Download::texture(int max_width, int max_height) {
  if (texture_) return texture_;
  std::optional<Picture> picture;
  if (ok()) {
    picture = decode_picture(body_, &picture_error_);
  } else {
    picture_error_ = done_ ? error_ : "the download has not finished";
  }
  if (picture) {
    picture->name = url_;
    texture_ = std::make_shared<const Picture>(scale_down(std::move(*picture), max_width, max_height));
  } else {
    texture_ = placeholder_texture();
  }
  // Up to the body cap of bytes that nobody reads again.
  if (done_) std::string().swap(body_);
  return texture_;
}

}  // namespace pitlane
