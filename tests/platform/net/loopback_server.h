#pragma once
// LoopbackServer: a real HTTP server on 127.0.0.1 (cpp-httplib) for tests of the HTTP client and
// of the promotion presenters. Replies are set per path; a reply can be held back behind a gate
// (to catch a download in flight), stall before its headers or stall half-way through its body.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace pitlane::testing {

class LoopbackServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "text/xml";
    std::string location;        // sent as Location (redirects)
    bool gated = false;          // waits until open_gate(path) (or the server stops)
    bool stall = false;          // never answers (until the server stops)
    bool stall_in_body = false;  // sends headers and part of the body, then stalls
    bool chunked = false;        // no Content-Length: the body goes out in chunks
  };

  LoopbackServer() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] std::string url(std::string_view path) const { return base() + std::string(path); }

  void set(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  void set_body(const std::string& path, std::string body, std::string content_type = "text/xml") {
    Reply r;
    r.body = std::move(body);
    r.content_type = std::move(content_type);
    set(path, std::move(r));
  }
  void open_gate(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      open_.emplace(path, true);
    }
    cv_.notify_all();
  }
  [[nodiscard]] int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }
  // Requests that reached a gate and are waiting behind it.
  [[nodiscard]] int waiting(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(path);
    return it == waiting_.end() ? 0 : it->second;
  }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    ++hits_[req.path];
    auto it = replies_.find(req.path);
    if (it == replies_.end()) {
      res.status = 404;
      res.set_content("not here", "text/plain");
      return;
    }
    const Reply reply = it->second;
    if (reply.gated || reply.stall) {
      ++waiting_[req.path];
      cv_.wait(lock, [&] { return stopping_ || (!reply.stall && open_.count(req.path) > 0); });
      --waiting_[req.path];
      if (stopping_) return;
    }
    lock.unlock();
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    if (reply.stall_in_body) {
      const std::string head = reply.body.substr(0, reply.body.size() / 2);
      res.set_content_provider(reply.body.size(), reply.content_type,
                               [this, head](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) {
                                   sink.write(head.data(), head.size());
                                   return true;
                                 }
                                 std::unique_lock l(mutex_);
                                 cv_.wait_for(l, std::chrono::seconds(20), [&] { return stopping_; });
                                 return false;
                               });
    } else if (reply.chunked) {
      res.set_chunked_content_provider(reply.content_type,
                                       [body = reply.body](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body.size()) {
                                           sink.done();
                                           return true;
                                         }
                                         const std::size_t n = std::min<std::size_t>(64 * 1024, body.size() - offset);
                                         sink.write(body.data() + offset, n);
                                         return true;
                                       });
    } else {
      res.set_content(reply.body, reply.content_type);
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::map<std::string, bool> open_;
  std::map<std::string, int> hits_;
  std::map<std::string, int> waiting_;
};

// Steps frames of the world until `done` holds, for at most `wall_seconds` of real time: the
// transfers run in real time on another thread while frames are cheap.
template <class World>
bool pump_until(World& world, const std::function<bool()>& done, double wall_seconds = 10.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall_seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    world.frame();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

}  // namespace pitlane::testing
