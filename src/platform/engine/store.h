#pragma once
// Store: the persistent key-value store (the game's "prefs"). Reads see every write at once;
// writes stay in memory until save() (or destruction, which stands for a normal exit), which
// commits every pending change in one SQLite transaction (WAL journal, synchronous=FULL).
//
// The file is a SQLite database with one table:
//   prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)
// A file that is not a valid database is moved aside (renamed, never deleted), one log line
// says so, and the store starts empty.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace pitlane {

class Log;

class Store {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  // Opens (or creates) the store file at `path`. An empty path gives a memory-only store.
  Store(std::filesystem::path path, Log& log);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();  // saves pending writes

  [[nodiscard]] std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const;
  [[nodiscard]] float get_float(std::string_view key, float fallback = 0) const;
  [[nodiscard]] std::string get_string(std::string_view key, std::string_view fallback = {}) const;
  [[nodiscard]] bool has_key(std::string_view key) const;

  void set_int(std::string_view key, std::int32_t value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);
  void delete_key(std::string_view key);
  void delete_all();

  // Commits every pending write in one transaction. Returns false (and logs) on failure; the
  // writes then stay pending for the next save.
  [[nodiscard]] bool save();

  [[nodiscard]] bool has_pending() const;
  // Forgets every write not yet saved, as a crash would (tests of durability).
  void discard_pending();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::size_t save_count() const { return save_count_; }

  // `$XDG_DATA_HOME/pitlane/` or else `~/.local/share/pitlane/`.
  static std::filesystem::path default_directory();
  static constexpr const char* kFileName = "prefs.sqlite3";

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path path_;
  std::size_t save_count_ = 0;
};

}  // namespace pitlane
