#pragma once
// HttpClient: HTTP GET downloads for the game (the promotion feed and its pictures), a runtime
// service (runtime.service<HttpClient>()). Transfers run on one worker thread (libcurl's multi
// interface); finished ones are handed to their Download at the begin-frame phase of the next
// frame, on the main thread, so game code never sees another thread.
//
// Limits, because feeds and pictures are outside input: http and https only, redirects
// included; at most `max_redirects` redirects; a connect time-out, a total time-out and a
// low-speed limit; a body cap per download, enforced while receiving (a larger body is cut off
// and reported as an error, never kept). A redirect elsewhere than http or https fails with
// "redirect to an unsupported URL (http and https only)" before anything reaches its target.
//
// Headless runs (RuntimeOptions::wait_for_transfers) are simulations: the begin-frame hand-over
// first waits, in wall time, until every transfer in flight has finished or failed, so a
// download takes exactly one frame of game time however fast the machine steps frames.
// Windowed play never waits: a frame is never held up by the network.
//
// Options come from the settings "net.connect_timeout", "net.timeout" (seconds),
// "net.low_speed_limit" (bytes a second) and "net.low_speed_time" (seconds) when present.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/download.h"

namespace pitlane {

class Runtime;

struct HttpOptions {
  double connect_timeout_seconds = 10;
  double total_timeout_seconds = 30;
  // A transfer slower than low_speed_limit bytes a second for low_speed_time seconds is ended.
  long low_speed_limit = 64;
  double low_speed_time_seconds = 10;
  long max_redirects = 3;
};

class HttpClient {
 public:
  static constexpr std::size_t kFeedBodyCap = std::size_t{1} << 20;     // 1 MiB
  static constexpr std::size_t kPictureBodyCap = std::size_t{8} << 20;  // 8 MiB

  explicit HttpClient(Runtime& runtime);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  // Ends every transfer still running and joins the worker.
  ~HttpClient();

  // Starts a GET of `url`. A URL that is not http or https (or holds white space or control
  // characters) fails without touching the network
  // (reported, like every result, at the next frame).
  [[nodiscard]] std::shared_ptr<Download> http_get(std::string url, std::size_t body_cap);

  // Applies to downloads started afterwards.
  void set_options(const HttpOptions& options);
  [[nodiscard]] HttpOptions options() const;
  // Whether each frame's hand-over waits for the transfers in flight (see above); starts as
  // RuntimeOptions::wait_for_transfers.
  void set_wait_for_transfers(bool wait);

  // Transfers started and not yet handed over or dropped (main-thread view).
  [[nodiscard]] std::size_t in_flight() const;
  // Whether a transfer is still waiting for the network (its result has not arrived yet; one
  // that has arrived is handed over by the next frame). A host that must not let game time run
  // ahead of the network, such as a scripted run in the browser, holds its frames while true.
  [[nodiscard]] bool waiting_for_network() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pitlane
