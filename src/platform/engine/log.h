#pragma once
// Log: the engine log. Lines are plain text exactly as the game wrote them, optionally written
// to stderr and to a file (every line, one per line). Memory keeps only the recent lines (tests
// and tools read them): a ring of kKeptLines, so a chatty run cannot grow the process without
// bound, while the file keeps everything.
//
// Lines are numbered from 0 in the order written, for the whole life of the log; the numbers
// do not shift when old lines leave the ring, so a reader can remember "after line N" (the
// script runner's expect-log does). A reader that must not miss a line it has not looked at
// yet pins it with keep_from(): pinned lines stay past the ring's size, up to kPinnedLines.

#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

namespace pitlane {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  // Lines kept in memory when nothing is pinned: far more than any scripted run of the game
  // writes between two looks at the log.
  static constexpr std::size_t kKeptLines = 16384;
  // The hard bound on lines kept in memory, pinned or not.
  static constexpr std::size_t kPinnedLines = std::size_t{1} << 18;
  // NOLINTNEXTLINE(readability-identifier-naming): as std::string::npos
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  Log() = default;
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  ~Log();

  void info(std::string_view line) { write(LogLevel::Info, line); }
  void warning(std::string_view line) { write(LogLevel::Warning, line); }
  void error(std::string_view line) { write(LogLevel::Error, line); }
  void write(LogLevel level, std::string_view line);

  void set_echo_to_stderr(bool echo) { echo_ = echo; }
  [[nodiscard]] bool echoes_to_stderr() const { return echo_; }
  // Appends every later line to `path`; returns false (and logs why) when it cannot open it.
  [[nodiscard]] bool open_file(const std::filesystem::path& path);

  // The lines still in memory, oldest first: entries()[i] is line number first_line() + i.
  [[nodiscard]] const std::deque<LogEntry>& entries() const { return entries_; }
  // Lines written so far (the number the next line gets).
  [[nodiscard]] std::size_t size() const { return first_ + entries_.size(); }
  // The number of the oldest line still in memory.
  [[nodiscard]] std::size_t first_line() const { return first_; }
  // Line number `index`, or nullptr when it has left memory or was not written yet.
  [[nodiscard]] const LogEntry* line(std::size_t index) const;

  // Keeps every line numbered `index` or later in memory (within kPinnedLines) until the pin
  // moves on; npos removes the pin. Lines before the pin may leave as the ring fills.
  void keep_from(std::size_t index);

  // These look at the lines in memory only.
  [[nodiscard]] bool contains(std::string_view line) const;
  [[nodiscard]] std::size_t count(std::string_view line) const;
  [[nodiscard]] std::size_t error_count() const;
  // Number of the first line equal to `line` numbered `from` or later, or npos.
  [[nodiscard]] std::size_t find(std::string_view line, std::size_t from = 0) const;

  // `text` with control characters written as \xNN, so text from outside (a URL, a server's
  // answer) cannot start a line of its own in the log or its file.
  [[nodiscard]] static std::string printable(std::string_view text);

 private:
  void trim();

  std::deque<LogEntry> entries_;
  std::size_t first_ = 0;   // number of entries_.front()
  std::size_t pin_ = npos;  // lines from here on are kept (within kPinnedLines)
  bool echo_ = false;
  std::FILE* file_ = nullptr;
};

}  // namespace pitlane
