#pragma once
// Download: the handle of one HTTP GET started by HttpClient::http_get. Every member is read and
// written on the main thread only; the client's worker thread never touches a Download. The
// result arrives at the begin-frame phase of a later frame (never inside http_get), so a routine
// waits for it without blocking the frame:
//
//   auto d = runtime().service<HttpClient>().http_get(url, HttpClient::kFeedBodyCap);
//   co_await wait_until(d);
//
// Dropping the last shared_ptr cancels the transfer: whoever started it (a routine of a destroyed
// component) is gone, so its result has nowhere to go.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/routine.h"
#include "platform/engine/texture.h"
#include "platform/net/picture_decoder.h"

namespace pitlane {

class Download {
 public:
  explicit Download(std::string url) : url_(std::move(url)) {}
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] bool is_done() const { return done_; }
  // Empty when the body arrived with a status below 400; otherwise a description such as
  // "HTTP 404", "body larger than 1048576 bytes" or the transfer error of the network layer.
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] bool ok() const { return done_ && error_.empty(); }
  // The final HTTP status (after redirects); 0 when no answer was received.
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] const std::string& body() const { return body_; }
  // 0..1 while receiving (0 when the length is not announced); exactly 1 only for a download
  // that finished without error with its whole body; 0 for a failed one.
  [[nodiscard]] float progress() const { return progress_; }
  // The body decoded as a PNG or JPEG picture (within the decoder's size limits) and shrunk to
  // at most max_width x max_height, decoded on the first call and kept; the bounds of that
  // first call hold for every later one. Once decoded, the body is let go: only the picture
  // is kept. A failed download or a body that does not decode yields placeholder_texture(),
  // and picture_error() says why.
  [[nodiscard]] Texture texture(int max_width = kMaxPictureSide, int max_height = kMaxPictureSide);
  // Why texture() yielded the placeholder: the download's error, or why the body did not
  // decode. Empty before texture() was called and when it yielded the picture.
  [[nodiscard]] const std::string& picture_error() const { return picture_error_; }

 private:
  friend class HttpClient;
  std::string url_;
  std::string body_;
  std::string error_;
  int status_ = 0;
  float progress_ = 0;
  bool done_ = false;
  Texture texture_;
  std::string picture_error_;
};

// Resumes in the first frame in which `download` has finished (see routine.h). The awaiting
// routine keeps the download alive.
inline WaitUntil wait_until(std::shared_ptr<Download> download) {
  return wait_until([d = std::move(download)] { return !d || d->is_done(); });
}
// The same for a download the routine holds itself (it must outlive the wait).
inline WaitUntil wait_until(const Download& download) {
  return wait_until([d = &download] { return d->is_done(); });
}

}  // namespace pitlane
