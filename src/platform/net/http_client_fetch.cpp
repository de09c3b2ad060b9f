// The browser's transport for HttpClient: the page's own fetch (emscripten's fetch API), with the
// limits of the native client. The browser follows redirects itself and never to a scheme other
// than http or https; the body cap is enforced from the announced length and while receiving;
// the total time-out is the request's own; a transfer that stays below the low-speed limit for
// the low-speed time is ended. Callbacks arrive on the main thread between frames; results are
// handed to their Download at the next begin-frame phase, as on the desktop.
#ifdef __EMSCRIPTEN__

#include <emscripten/em_asm.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"

namespace pitlane {

namespace {

using Clock = std::chrono::steady_clock;

unsigned long to_ms(double seconds) {
  return seconds <= 0 ? 0 : static_cast<unsigned long>(std::lround(seconds * 1000.0));
}

}  // namespace

struct FetchTransfer {
  std::weak_ptr<Download> download;
  std::size_t cap = 0;
  HttpOptions options;
  emscripten_fetch_t* fetch = nullptr;  // null once closed
  std::uint64_t received = 0;
  std::uint64_t expected = 0;
  // The low-speed window: bytes at its start and when it started.
  std::uint64_t window_bytes = 0;
  Clock::time_point window_start = Clock::now();
  bool finished = false;
  int status = 0;
  std::string body;
  std::string error;
};

struct HttpClient::Impl {
  explicit Impl(Runtime& rt) : runtime(&rt) {}

  Runtime* runtime;
  Runtime::HookId hook = 0;
  HttpOptions options;
  std::vector<std::unique_ptr<FetchTransfer>> pending;
  std::vector<std::pair<std::weak_ptr<Download>, std::string>> refused;

  static void finish(FetchTransfer& t, std::string error) {
    t.finished = true;
    t.error = std::move(error);
    if (!t.error.empty()) t.body.clear();
    if (t.fetch != nullptr) {
      t.fetch->userData = nullptr;
      // Closing alone only forgets a request still in flight, which would call back later into
      // freed memory and copy a body of any size into the heap: abort the request itself first.
      // (Closing then calls on_error once more, which sees no transfer and leaves it.)
      if (t.fetch->readyState != 4) {
        EM_ASM(
            {
              var xhr = Fetch.xhrs[$0 - 1];
              if (xhr) xhr.abort();
            },
            t.fetch->id);
      }
      emscripten_fetch_close(t.fetch);
      t.fetch = nullptr;
    }
  }

  static void on_success(emscripten_fetch_t* f) {
    auto* t = static_cast<FetchTransfer*>(f->userData);
    if (t == nullptr) return;
    t->status = f->status;
    if (f->numBytes > t->cap) {
      finish(*t, "body larger than " + std::to_string(t->cap) + " bytes");
      return;
    }
    t->body.assign(f->data, static_cast<std::size_t>(f->numBytes));
    t->received = f->numBytes;
    if (f->status >= 400) {
      finish(*t, "HTTP " + std::to_string(f->status));
    } else if (f->status == 0) {
      finish(*t, "no answer");
    } else {
      finish(*t, "");
    }
  }

  static void on_error(emscripten_fetch_t* f) {
    auto* t = static_cast<FetchTransfer*>(f->userData);
    if (t == nullptr) return;  // being closed by finish()
    t->status = f->status;
    if (f->status >= 400) {
      finish(*t, "HTTP " + std::to_string(f->status));
    } else if (f->readyState == 4 && f->status == 0) {
      // The browser says no more than this: refused, unreachable, blocked by CORS or offline.
      finish(*t, "Could not connect (network error or the server sends no CORS header)");
    } else {
      finish(*t, "transfer failed");
    }
  }

  static void on_progress(emscripten_fetch_t* f) {
    auto* t = static_cast<FetchTransfer*>(f->userData);
    if (t == nullptr) return;
    t->received = f->dataOffset + f->numBytes;
    if (f->totalBytes > 0) t->expected = f->totalBytes;
    if (t->expected > t->cap || t->received > t->cap) {
      finish(*t, "body larger than " + std::to_string(t->cap) + " bytes");
    }
  }

  void check_speed(FetchTransfer& t, Clock::time_point now) const {
    const HttpOptions& o = t.options;
    if (o.low_speed_limit <= 0 || o.low_speed_time_seconds <= 0) return;
    const double window = std::chrono::duration<double>(now - t.window_start).count();
    if (window < o.low_speed_time_seconds) return;
    const double rate = static_cast<double>(t.received - t.window_bytes) / window;
    if (rate < static_cast<double>(o.low_speed_limit)) {
      finish(t, "Operation too slow. Less than " + std::to_string(o.low_speed_limit) +
                    " bytes/sec transferred the last " + std::to_string(static_cast<long>(o.low_speed_time_seconds)) +
                    " seconds");
      return;
    }
    t.window_bytes = t.received;
    t.window_start = now;
  }

  void hand_over() {
    for (auto& [weak, error] : refused) {
      if (auto d = weak.lock()) {
        d->error_ = error;
        d->progress_ = 0;
        d->done_ = true;
      }
    }
    refused.clear();
    const Clock::time_point now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      FetchTransfer& t = **it;
      std::shared_ptr<Download> d = t.download.lock();
      if (!d) {
        finish(t, "cancelled");  // nobody waits for it any more
        it = pending.erase(it);
        continue;
      }
      if (!t.finished) check_speed(t, now);
      if (t.finished) {
        d->status_ = t.status;
        d->error_ = t.error;
        d->body_ = std::move(t.body);
        d->progress_ = t.error.empty() ? 1.0f : 0.0f;
        d->done_ = true;
        it = pending.erase(it);
        continue;
      }
      if (t.expected > 0) {
        const double f = static_cast<double>(t.received) / static_cast<double>(t.expected);
        d->progress_ = static_cast<float>(std::clamp(f, 0.0, 0.999));
      }
      ++it;
    }
  }
};

HttpClient::HttpClient(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {
  const Settings& s = runtime.app().settings();
  HttpOptions o;
  o.connect_timeout_seconds = s.get_number("net.connect_timeout", o.connect_timeout_seconds);
  o.total_timeout_seconds = s.get_number("net.timeout", o.total_timeout_seconds);
  o.low_speed_limit = static_cast<long>(s.get_number("net.low_speed_limit", static_cast<double>(o.low_speed_limit)));
  o.low_speed_time_seconds = s.get_number("net.low_speed_time", o.low_speed_time_seconds);
  impl_->options = o;
  impl_->hook = runtime.add_hook(FramePhase::BeginFrame, [impl = impl_.get()](float) { impl->hand_over(); });
}

HttpClient::~HttpClient() {
  impl_->runtime->remove_hook(impl_->hook);
  for (auto& t : impl_->pending) Impl::finish(*t, "cancelled");
}

std::shared_ptr<Download> HttpClient::http_get(std::string url, std::size_t body_cap) {
  auto d = std::make_shared<Download>(url);
  if (!Application::is_openable_url(url)) {
    impl_->refused.emplace_back(d, "unsupported URL (http and https only): " + url);
    return d;
  }
  auto t = std::make_unique<FetchTransfer>();
  t->download = d;
  t->cap = body_cap;
  t->options = impl_->options;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = to_ms(t->options.total_timeout_seconds);
  attr.onsuccess = &Impl::on_success;
  attr.onerror = &Impl::on_error;
  attr.onprogress = &Impl::on_progress;
  attr.userData = t.get();
  t->fetch = emscripten_fetch(&attr, url.c_str());
  impl_->pending.push_back(std::move(t));
  return d;
}

void HttpClient::set_options(const HttpOptions& options) { impl_->options = options; }
HttpOptions HttpClient::options() const { return impl_->options; }
std::size_t HttpClient::in_flight() const { return impl_->pending.size() + impl_->refused.size(); }

bool HttpClient::waiting_for_network() const {
  return std::any_of(impl_->pending.begin(), impl_->pending.end(), [](const auto& t) { return !t->finished; });
}

}  // namespace pitlane

#endif  // __EMSCRIPTEN__
