#include "platform/engine/application.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/engine/log.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace pitlane {

std::string_view platform_name(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
  }
  return "LinuxPlayer";
}

RuntimePlatform platform_from_name(std::string_view name) {
  for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::LinuxPlayer,
                 RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer}) {
    if (platform_name(p) == name) return p;
  }
  return RuntimePlatform::LinuxPlayer;
}

namespace {
#ifdef __EMSCRIPTEN__
// In the browser a link opens in a new tab that cannot reach back into the game's page.
std::function<void(const std::string&)> system_opener(Log& /*log*/) {
  return [](const std::string& url) {
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
  };
}
#else
// Openers started and not yet reaped. xdg-open exits once the browser is on its way; each
// later call reaps those that have, so no zombie process is left per opened link, and the
// frame never waits for one.
struct Openers {
  std::vector<pid_t> running;
  void reap() {
    std::erase_if(running, [](pid_t pid) {
      int status = 0;
      return waitpid(pid, &status, WNOHANG) != 0;  // reaped, or not ours any more
    });
  }
};

std::function<void(const std::string&)> system_opener(Log& log) {
  return [log = &log, openers = std::make_shared<Openers>()](const std::string& url) {
    openers->reap();
    // xdg-open receives the URL as one argument; no shell ever sees it.
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
      log->warning("open url: cannot start " + program + ": " + std::strerror(rc));
      return;
    }
    openers->running.push_back(pid);
  };
}
#endif
}  // namespace

Application::Application(Settings settings, Log& log)
    : settings_(std::move(settings)),
      log_(&log),
      platform_(platform_from_name(settings_.get("app.platform", "Android"))),
      opener_(system_opener(log)) {}

bool Application::is_openable_url(std::string_view url) {
  auto starts_with_ci = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {  // NOLINT(modernize-loop-convert): url[i] beside it
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  std::size_t rest;
  if (starts_with_ci("http://")) {
    rest = 7;
  } else if (starts_with_ci("https://")) {
    rest = 8;
  } else {
    return false;
  }
  if (url.size() == rest) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

bool Application::open_url(std::string_view url) {
  if (!is_openable_url(url)) {
    // A refused URL may come from outside (a promotion feed): it cannot start a log line of its own.
    log_->warning("open url refused: " + Log::printable(url));
    return false;
  }
  opened_.emplace_back(url);
  // An accepted URL is http(s) without control characters, so it is written as it is.
  log_->info("open url: " + opened_.back());
  if (opener_) opener_(opened_.back());
  return true;
}

}  // namespace pitlane
