#include "platform/net/http_client.h"

// The native transport (libcurl on a worker thread); the browser's is http_client_fetch.cpp.
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/net/shared_library.h"

namespace pitlane {

namespace {

// libcurl, opened by the worker when the first download starts rather than linked: with the TLS,
// compression and name libraries it brings it is the largest part of the game's libraries, and
// a start that shows the splash and the menu before any download needs none of it.
struct CurlApi {
  static constexpr const char* kFile = "libcurl.so.4";

  CurlApi() {
    if (!library.open(kFile)) {
      error = "cannot load " + std::string(kFile) + ": " + library.error();
      return;
    }
    global_init = library.function<decltype(&curl_global_init)>("curl_global_init");
    easy_init = library.function<decltype(&curl_easy_init)>("curl_easy_init");
    easy_setopt = library.function<decltype(&curl_easy_setopt)>("curl_easy_setopt");
    easy_getinfo = library.function<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
    easy_cleanup = library.function<decltype(&curl_easy_cleanup)>("curl_easy_cleanup");
    easy_strerror = library.function<decltype(&curl_easy_strerror)>("curl_easy_strerror");
    multi_init = library.function<decltype(&curl_multi_init)>("curl_multi_init");
    multi_add_handle = library.function<decltype(&curl_multi_add_handle)>("curl_multi_add_handle");
    multi_remove_handle = library.function<decltype(&curl_multi_remove_handle)>("curl_multi_remove_handle");
    multi_perform = library.function<decltype(&curl_multi_perform)>("curl_multi_perform");
    multi_info_read = library.function<decltype(&curl_multi_info_read)>("curl_multi_info_read");
    multi_poll = library.function<decltype(&curl_multi_poll)>("curl_multi_poll");
    multi_wakeup = library.function<decltype(&curl_multi_wakeup)>("curl_multi_wakeup");
    multi_cleanup = library.function<decltype(&curl_multi_cleanup)>("curl_multi_cleanup");
    const bool complete = global_init != nullptr && easy_init != nullptr && easy_setopt != nullptr &&
                          easy_getinfo != nullptr && easy_cleanup != nullptr && easy_strerror != nullptr &&
                          multi_init != nullptr && multi_add_handle != nullptr && multi_remove_handle != nullptr &&
                          multi_perform != nullptr && multi_info_read != nullptr && multi_poll != nullptr &&
                          multi_wakeup != nullptr && multi_cleanup != nullptr;
    if (!complete) {
      error = std::string(kFile) + " is too old: " + library.error();
    } else if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      error = "cannot start " + std::string(kFile);
    }
  }

  SharedLibrary library;
  std::string error;  // empty once usable
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
};

// Opened once per process (libcurl's global set-up is not to be repeated) and never closed: the
// TLS libraries it brings keep exit handlers of their own.
const CurlApi& curl_api() {
  static const CurlApi* api = new CurlApi();
  return *api;
}

// Seconds to whole milliseconds. Kept inside a day: a NaN or a huge number would otherwise reach
// a float-to-integer conversion it does not fit (undefined behaviour).
long to_ms(double seconds) {
  if (!(seconds > 0)) return 0;
  return std::lround(std::min(seconds, 86400.0) * 1000.0);
}

// A bytes-a-second limit as libcurl takes it; NaN or negative is no limit.
long to_rate(double bytes_per_second) {
  if (!(bytes_per_second > 0)) return 0;
  return std::lround(std::min(bytes_per_second, 1e12));
}

// libcurl's messages say how long a failure took ("Failed to connect to ... after 3 ms: ...").
// That wall time goes into the game's log, which must read the same on every run of a script,
// so it is taken out.
std::string without_timing(std::string message) {
  for (const std::string_view unit : {std::string_view(" ms"), std::string_view(" milliseconds")}) {
    for (std::size_t at = message.find(" after "); at != std::string::npos; at = message.find(" after ", at + 1)) {
      std::size_t end = at + 7;
      while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
      if (end > at + 7 && message.compare(end, unit.size(), unit) == 0) {
        message.erase(at, end + unit.size() - at);
        break;
      }
    }
  }
  return message;
}

}  // namespace

// One transfer as the worker sees it. Shared with the main thread only through the atomics and,
// once finished, through the completion queue (whose mutex orders the result fields).
struct Transfer {
  std::string url;
  std::size_t cap = 0;
  HttpOptions options;
  std::atomic<bool> cancel{false};
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::int64_t> expected{-1};

  // Worker only until finished.
  CURL* easy = nullptr;
  std::string body;
  bool over_cap = false;
  char errbuf[CURL_ERROR_SIZE] = {};

  // Result, written by the worker before it queues the transfer as finished.
  int status = 0;
  std::string error;
  bool finished = false;  // under Impl::mutex: queued as finished (read by a waiting main thread)
};

struct HttpClient::Impl {
  explicit Impl(Runtime& rt) : runtime(&rt) {}

  Runtime* runtime;
  Runtime::HookId hook = 0;
  HttpOptions options;

  // Main thread only.
  struct Pending {
    std::shared_ptr<Transfer> transfer;
    std::weak_ptr<Download> download;
  };
  std::vector<Pending> pending;
  std::vector<std::pair<std::weak_ptr<Download>, std::string>> refused;  // failed before starting

  // Shared with the worker.
  std::mutex mutex;
  std::vector<std::shared_ptr<Transfer>> submitted;
  std::vector<std::shared_ptr<Transfer>> finished;
  std::condition_variable finished_changed;
  std::condition_variable work_changed;  // for a worker without libcurl: something submitted, or stop
  bool stop = false;
  bool wait_for_transfers = false;  // main thread only
  // Set once by the worker, when libcurl is open; read by wake() on the main thread.
  const CurlApi* curl = nullptr;
  CURLM* multi = nullptr;

  // Worker only.
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;
  std::thread worker;

  void run();
  void run_without_curl(const std::string& error);
  void start_transfer(const std::shared_ptr<Transfer>& t);
  void finish_transfer(CURL* easy, CURLcode code);
  void drop_cancelled();
  void queue_finished(std::shared_ptr<Transfer> t);
  void wait_for_pending();
  void hand_over();
  void wake() {
    {
      std::lock_guard lock(mutex);
      if (multi != nullptr) curl->multi_wakeup(multi);
    }
    work_changed.notify_all();
  }
};

namespace {

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->cancel.load(std::memory_order_relaxed)) return 0;
  if (n > t->cap - std::min(t->cap, t->body.size())) {
    // Refuse the rest at once: a body over its cap is an error, and nothing of it is kept.
    t->over_cap = true;
    return 0;
  }
  t->body.append(data, n);
  t->received.store(t->body.size(), std::memory_order_relaxed);
  return n;
}

int on_progress(void* user, curl_off_t dltotal, curl_off_t /*dlnow*/, curl_off_t /*ultotal*/, curl_off_t /*ulnow*/) {
  auto* t = static_cast<Transfer*>(user);
  if (dltotal > 0) t->expected.store(static_cast<std::int64_t>(dltotal), std::memory_order_relaxed);
  return t->cancel.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

void HttpClient::Impl::start_transfer(const std::shared_ptr<Transfer>& t) {
  CURL* easy = curl->easy_init();
  if (easy == nullptr) {
    t->error = "cannot start a transfer";
    queue_finished(t);
    return;
  }
  t->easy = easy;
  curl->easy_setopt(easy, CURLOPT_URL, t->url.c_str());
  curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl->easy_setopt(easy, CURLOPT_MAXREDIRS, t->options.max_redirects);
  curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, to_ms(t->options.connect_timeout_seconds));
  curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, to_ms(t->options.total_timeout_seconds));
  curl->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, t->options.low_speed_limit);
  curl->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                    std::max(1L, std::lround(static_cast<double>(to_ms(t->options.low_speed_time_seconds)) / 1000.0)));
  // An announced length over the cap fails before the body is read.
  curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
  curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl->easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl->easy_setopt(easy, CURLOPT_XFERINFODATA, t.get());
  curl->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errbuf);
  curl->easy_setopt(easy, CURLOPT_USERAGENT, "pitlane");
  curl->multi_add_handle(multi, easy);
  active.emplace(easy, t);
}

void HttpClient::Impl::finish_transfer(CURL* easy, CURLcode code) {
  auto it = active.find(easy);
  if (it == active.end()) return;
  std::shared_ptr<Transfer> t = std::move(it->second);
  active.erase(it);
  long status = 0;
  curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  t->status = static_cast<int>(status);
  if (t->over_cap || code == CURLE_FILESIZE_EXCEEDED) {
    t->error = "body larger than " + std::to_string(t->cap) + " bytes";
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    // Only a redirect can get here: http_get lets nothing but http and https start.
    const char* target = nullptr;
    curl->easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &target);
    t->error = "redirect to an unsupported URL (http and https only)";
    if (target != nullptr && t->url != target) t->error += std::string(": ") + target;
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    t->error = "more than " + std::to_string(t->options.max_redirects) + " redirects";
  } else if (code != CURLE_OK) {
    t->error = without_timing(t->errbuf[0] != '\0' ? std::string(t->errbuf) : std::string(curl->easy_strerror(code)));
  } else if (status >= 400) {
    t->error = "HTTP " + std::to_string(status);
  } else if (status == 0) {
    t->error = "no answer";
  }
  if (!t->error.empty()) t->body.clear();
  curl->multi_remove_handle(multi, easy);
  curl->easy_cleanup(easy);
  t->easy = nullptr;
  queue_finished(std::move(t));
}

void HttpClient::Impl::queue_finished(std::shared_ptr<Transfer> t) {
  {
    std::lock_guard lock(mutex);
    t->finished = true;
    finished.push_back(std::move(t));
  }
  finished_changed.notify_all();
}

// Blocks until every transfer that someone still waits for has finished. Each transfer ends
// within its own connect, total and low-speed limits, so this wait is bounded too; transfers
// nobody waits for any more are cancelled by hand_over and not waited for.
void HttpClient::Impl::wait_for_pending() {
  std::unique_lock lock(mutex);
  finished_changed.wait(lock, [this] {
    return stop || std::all_of(pending.begin(), pending.end(),
                               [](const Pending& p) { return p.transfer->finished || p.download.expired(); });
  });
}

void HttpClient::Impl::drop_cancelled() {
  for (auto it = active.begin(); it != active.end();) {
    if (it->second->cancel.load(std::memory_order_relaxed)) {
      curl->multi_remove_handle(multi, it->first);
      curl->easy_cleanup(it->first);
      it->second->easy = nullptr;
      it = active.erase(it);
    } else {
      ++it;
    }
  }
}

void HttpClient::Impl::run() {
  const CurlApi& api = curl_api();
  if (!api.error.empty()) {
    run_without_curl(api.error);
    return;
  }
  CURLM* const m = api.multi_init();
  {
    // From here wake() can interrupt the poll; anything submitted before is seen below.
    std::lock_guard lock(mutex);
    curl = &api;
    multi = m;
  }
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> incoming;
    {
      std::lock_guard lock(mutex);
      if (stop) break;
      incoming.swap(submitted);
    }
    for (const auto& t : incoming) start_transfer(t);
    drop_cancelled();
    int running = 0;
    curl->multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE) finish_transfer(msg->easy_handle, msg->data.result);
    }
    // Sleeps until a socket is ready, a time-out of a transfer is due, or wake() is called.
    curl->multi_poll(multi, nullptr, 0, 200, nullptr);
  }
  for (auto& [easy, t] : active) {
    curl->multi_remove_handle(multi, easy);
    curl->easy_cleanup(easy);
    t->easy = nullptr;
  }
  active.clear();
  {
    std::lock_guard lock(mutex);
    multi = nullptr;
  }
  curl->multi_cleanup(m);
}

// Without libcurl every download fails, each with the reason, and the game plays on.
void HttpClient::Impl::run_without_curl(const std::string& error) {
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> incoming;
    {
      std::unique_lock lock(mutex);
      work_changed.wait(lock, [this] { return stop || !submitted.empty(); });
      if (stop) return;
      incoming.swap(submitted);
    }
    for (const auto& t : incoming) {
      t->error = error;
      queue_finished(t);
    }
  }
}

void HttpClient::Impl::hand_over() {
  if (wait_for_transfers) wait_for_pending();
  std::vector<std::shared_ptr<Transfer>> done;
  {
    std::lock_guard lock(mutex);
    done.swap(finished);
  }
  for (auto& [weak, error] : refused) {
    if (auto d = weak.lock()) {
      d->error_ = error;
      d->progress_ = 0;
      d->done_ = true;
    }
  }
  refused.clear();

  bool cancelled_any = false;
  for (auto it = pending.begin(); it != pending.end();) {
    Transfer& t = *it->transfer;
    const bool is_finished = std::any_of(done.begin(), done.end(), [&](const auto& f) { return f.get() == &t; });
    std::shared_ptr<Download> d = it->download.lock();
    if (!d) {
      // Nobody waits for it any more: stop the transfer and forget it.
      if (!is_finished) {
        t.cancel.store(true, std::memory_order_relaxed);
        cancelled_any = true;
      }
      it = pending.erase(it);
      continue;
    }
    if (is_finished) {
      d->status_ = t.status;
      d->error_ = t.error;
      d->body_ = std::move(t.body);
      d->progress_ = t.error.empty() ? 1.0f : 0.0f;
      d->done_ = true;
      it = pending.erase(it);
      continue;
    }
    const auto expected = t.expected.load(std::memory_order_relaxed);
    if (expected > 0) {
      const double f = static_cast<double>(t.received.load(std::memory_order_relaxed)) / static_cast<double>(expected);
      // 1 is kept for a finished, complete body.
      d->progress_ = static_cast<float>(std::clamp(f, 0.0, 0.999));
    }
    ++it;
  }
  if (cancelled_any) wake();
}

HttpClient::HttpClient(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {
  const Settings& s = runtime.app().settings();
  HttpOptions o;
  o.connect_timeout_seconds = s.get_number("net.connect_timeout", o.connect_timeout_seconds);
  o.total_timeout_seconds = s.get_number("net.timeout", o.total_timeout_seconds);
  o.low_speed_limit = to_rate(s.get_number("net.low_speed_limit", static_cast<double>(o.low_speed_limit)));
  o.low_speed_time_seconds = s.get_number("net.low_speed_time", o.low_speed_time_seconds);
  impl_->options = o;
  impl_->wait_for_transfers = runtime.options().wait_for_transfers;
  impl_->hook = runtime.add_hook(FramePhase::BeginFrame, "http", [impl = impl_.get()](float) { impl->hand_over(); });
}

HttpClient::~HttpClient() {
  impl_->runtime->remove_hook(impl_->hook);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake();
  if (impl_->worker.joinable()) impl_->worker.join();
}

std::shared_ptr<Download> HttpClient::http_get(std::string url, std::size_t body_cap) {
  auto d = std::make_shared<Download>(url);
  if (!Application::is_openable_url(url)) {
    impl_->refused.emplace_back(d, "unsupported URL (http and https only): " + url);
    return d;
  }
  auto t = std::make_shared<Transfer>();
  t->url = std::move(url);
  t->cap = body_cap;
  t->options = impl_->options;
  impl_->pending.push_back({t, d});
  {
    std::lock_guard lock(impl_->mutex);
    impl_->submitted.push_back(std::move(t));
  }
  // The worker (and with it libcurl) starts with the first download.
  if (!impl_->worker.joinable()) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
  impl_->wake();
  return d;
}

void HttpClient::set_options(const HttpOptions& options) { impl_->options = options; }
void HttpClient::set_wait_for_transfers(bool wait) { impl_->wait_for_transfers = wait; }
HttpOptions HttpClient::options() const { return impl_->options; }
std::size_t HttpClient::in_flight() const { return impl_->pending.size() + impl_->refused.size(); }

bool HttpClient::waiting_for_network() const {
  std::lock_guard lock(impl_->mutex);
  return std::any_of(impl_->pending.begin(), impl_->pending.end(), [&](const Impl::Pending& p) {
    return std::none_of(impl_->finished.begin(), impl_->finished.end(), [&](const auto& f) { return f == p.transfer; });
  });
}

}  // namespace pitlane

#endif  // __EMSCRIPTEN__
