#pragma once
// Loopback peers for tests that reach the network, every one on a port it holds for as long as
// it lives (no test closes a port and hopes nobody takes it before it is used again):
// - LoopbackServer: a real HTTP server on 127.0.0.1 (cpp-httplib). Replies are set per path; a
//   reply can be held back behind a gate (to catch a download in flight), stall before its
//   headers or stall half-way through its body. It counts the requests of each path.
// - RefusingPort: a port bound and never listened on, so every connection to it is refused.
// - ConnectionCounter: a port that accepts connections, counts them and closes them at once (a
//   stand-in for a server of another protocol: did anything try to reach it?).

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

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

namespace detail {
// A TCP socket bound to a free port of 127.0.0.1; its port is written to `port`.
inline int bind_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  port = ntohs(addr.sin_port);
  return fd;
}
}  // namespace detail

class RefusingPort {
 public:
  RefusingPort() : fd_(detail::bind_loopback(port_)) {}
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string url(std::string_view scheme, std::string_view path) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  int port_ = 0;
  int fd_ = -1;
};

class ConnectionCounter {
 public:
  ConnectionCounter() : fd_(detail::bind_loopback(port_)) {
    if (::listen(fd_, 16) != 0) throw std::runtime_error("listen failed");
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          ++connections_;
          ::close(c);
        }
      }
    });
  }
  ~ConnectionCounter() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }
  ConnectionCounter(const ConnectionCounter&) = delete;
  ConnectionCounter& operator=(const ConnectionCounter&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string url(std::string_view scheme, std::string_view path) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  [[nodiscard]] int connections() const { return connections_.load(); }

 private:
  int port_ = 0;
  int fd_ = -1;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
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
