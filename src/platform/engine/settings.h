#pragma once
// Settings: build settings and their overrides from a settings file of `key = value` lines
// ('#' starts a comment line). Hosts, identifiers and advert timings live here, never in code.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pitlane {

class Settings {
 public:
  Settings();  // the built-in defaults (see defaults())

  // Reads `path` over the current values. Returns an error description, or empty on success.
  [[nodiscard]] std::string load_file(const std::filesystem::path& path);
  // Parses text in the file format; same result convention as load_file.
  [[nodiscard]] std::string load_text(std::string_view text);

  void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
  [[nodiscard]] bool has(std::string_view key) const { return values_.find(std::string(key)) != values_.end(); }
  [[nodiscard]] std::string get(std::string_view key, std::string_view fallback = {}) const;
  [[nodiscard]] double get_number(std::string_view key, double fallback) const;
  [[nodiscard]] int get_int(std::string_view key, int fallback) const;
  [[nodiscard]] bool get_bool(std::string_view key, bool fallback) const;

  [[nodiscard]] const std::map<std::string, std::string, std::less<>>& values() const { return values_; }
  // Every known key with its default value, in the order the README documents them.
  static const std::map<std::string, std::string, std::less<>>& defaults();

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace pitlane
