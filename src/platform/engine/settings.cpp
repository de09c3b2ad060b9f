/*
 * Keeps settings as strings in one map that starts from the built-in defaults and is overwritten
 * key by key from file text. load_file() reads the whole file and hands it to load_text(), which
 * does the parsing. The typed getters convert at each read and return the caller's fallback when
 * the key is absent or its text doesn't fit the type.
 */
#include "platform/engine/settings.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace pitlane {

namespace {
std::string_view trim(std::string_view s) {
  // Dropping '\r' lets files with Windows line endings parse the same way.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

const std::map<std::string, std::string, std::less<>>& Settings::defaults() {
  static const std::map<std::string, std::string, std::less<>> kDefaults = {
      {"app.identifier", "com.pitlane.game"},
      {"app.platform", "Android"},
      {"store.host", "https://play.google.com"},
      {"store.developer_id", "Pitlane Games"},
      {"store.app_id", "com.pitlane.game"},
      {"policy.host", "https://pitlane.example"},
      {"promo.server", "http://127.0.0.1:8080"},
      {"ads.fill", "1"},
      {"ads.interstitial_seconds", "5"},
      {"ads.rewarded_seconds", "10"},
      {"ads.debug", "0"},
      {"net.connect_timeout", "10"},
      {"net.timeout", "30"},
      {"net.low_speed_limit", "64"},
      {"net.low_speed_time", "10"},
      {"physics.fixed_step", "0.02"},
      {"display.max_fps", "60"},
      {"display.menu_fps", "30"},
      {"display.quality", "2"},
  };
  return kDefaults;
}

Settings::Settings() {
  for (const auto& [k, v] : defaults()) values_.emplace(k, v);
}

std::string Settings::load_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return "cannot read settings file " + path.string();
  std::stringstream buffer;
  buffer << in.rdbuf();
  return load_text(buffer.str());
}

// Stops at the first malformed line; values from the lines before it stay applied.
std::string Settings::load_text(std::string_view text) {
  int line_no = 0;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // file.
    ++line_no;
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    // Only the first '=' splits the line: "a = b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return "settings line " + std::to_string(line_no) + ": expected key = value";
    const std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) return "settings line " + std::to_string(line_no) + ": empty key";
    // A repeated key takes its last value, and an empty value is stored as such, so get() returns
    // it instead of the fallback.
    values_[std::string(key)] = std::string(trim(line.substr(eq + 1)));
  }
  return {};
}

std::string Settings::get(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

double Settings::get_number(std::string_view key, double fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  try {
    std::size_t used = 0;
    const double v = std::stod(it->second, &used);
    // The whole text must be a number: "10 ms" stops after 2 of 5 characters and gives the
    // fallback. Text with no number, or one out of range, throws and ends there too.
    return used == it->second.size() ? v : fallback;
  } catch (...) {
    return fallback;
  }
}

int Settings::get_int(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  int v = 0;
  const auto* end = it->second.data() + it->second.size();
  auto [p, ec] = std::from_chars(it->second.data(), end, v);
  // "30.5" stops at the point and gives the fallback, as do an overflowing value and a leading
  // '+'.
  return ec == std::errc{} && p == end ? v : fallback;
}

bool Settings::get_bool(std::string_view key, bool fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string& v = it->second;
  // Matching is case-sensitive, so "True" gives the fallback.
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  return fallback;
}

}  // namespace pitlane
