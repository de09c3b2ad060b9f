#pragma once
// Application services: the running platform, the application identifier and hosts (from
// settings), opening a URL outside the game, quitting and device vibration.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/settings.h"

namespace pitlane {

class Log;

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer };

std::string_view platform_name(RuntimePlatform p);
RuntimePlatform platform_from_name(std::string_view name);  // LinuxPlayer for an unknown name

class Application {
 public:
  Application(Settings settings, Log& log);

  [[nodiscard]] RuntimePlatform platform() const { return platform_; }
  void set_platform(RuntimePlatform p) { platform_ = p; }
  [[nodiscard]] std::string identifier() const { return settings_.get("app.identifier"); }

  [[nodiscard]] Settings& settings() { return settings_; }
  [[nodiscard]] const Settings& settings() const { return settings_; }

  // Opens an http or https URL with the system opener. Anything else (file:, javascript:,
  // a URL with spaces or control characters) is refused with a log line; an accepted one is
  // logged as "open url: URL". The opener is started with posix_spawnp and an argument vector,
  // never through a shell. Returns whether the URL was handed on.
  bool open_url(std::string_view url);
  static bool is_openable_url(std::string_view url);
  // Replaces the system opener (headless runs and tests record instead of spawning).
  void set_url_opener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }
  [[nodiscard]] const std::vector<std::string>& opened_urls() const { return opened_; }

  void quit() { quit_requested_ = true; }
  [[nodiscard]] bool quit_requested() const { return quit_requested_; }

  void vibrate() { ++vibrations_; }
  [[nodiscard]] int vibration_count() const { return vibrations_; }

 private:
  Settings settings_;
  Log* log_;
  RuntimePlatform platform_;
  std::function<void(const std::string&)> opener_;
  std::vector<std::string> opened_;
  bool quit_requested_ = false;
  int vibrations_ = 0;
};

}  // namespace pitlane
