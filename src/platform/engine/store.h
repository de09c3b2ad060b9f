#pragma once
// Store: the persistent key-value store (the game's "prefs"). Reads see every write at once.
// Writes are committed by save() and by end_frame(), which the runtime calls once at the end of
// every frame, so nothing a frame wrote waits for an exit: phones kill background apps without
// warning. A commit is one SQLite transaction (WAL journal, synchronous=FULL).
//
// The file is a SQLite database with one table:
//   prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)
//
// Opening is careful with the player's progress:
// - only a file SQLite calls corrupt or not a database (or that fails a quick check, or holds
//   another table layout) is moved aside, renamed and never deleted, and never while another
//   process has it open;
// - a busy store is waited for (5 s); a busy, full, failing or read-only store is loaded
//   read-only: the game plays with the progress it holds, one warning says that progress will
//   not be kept, and every save that cannot be made logs one warning.
//
// A stored value that does not fit the read (text where an integer is read, a number outside
// 32 bits, ...) reads as the caller's default with one warning per key; the row itself stays as
// it is until the game writes that key.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace pitlane {

class Log;

class Store {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  enum class Mode {
    Memory,     // no file: an empty path, or nothing could be opened
    ReadWrite,  // the file, committed to
    ReadOnly,   // the file's progress is loaded but cannot be written
  };

  // Opens (or creates) the store file at `path`. An empty path gives a memory-only store.
  Store(std::filesystem::path path, Log& log);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();  // saves pending writes (a normal exit)

  [[nodiscard]] std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const;
  [[nodiscard]] float get_float(std::string_view key, float fallback = 0) const;
  [[nodiscard]] std::string get_string(std::string_view key, std::string_view fallback = {}) const;
  [[nodiscard]] bool has_key(std::string_view key) const;

  void set_int(std::string_view key, std::int32_t value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);
  void delete_key(std::string_view key);
  void delete_all();

  // Commits every pending write in one transaction. Returns false (and logs one line) when it
  // cannot; the writes then stay pending, and reads still see them.
  [[nodiscard]] bool save();
  // The end of a frame: commits what is pending if anything was written since the last
  // attempt. A store that cannot save tries (and warns) again only after the next write, so a
  // full disk gives one warning per save, not one per frame.
  void end_frame();

  [[nodiscard]] bool has_pending() const;
  // Forgets every write not yet saved, as a crash would (tests of durability).
  void discard_pending();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] Mode mode() const;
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
