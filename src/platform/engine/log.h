#pragma once
// Log: the engine log. Lines are plain text exactly as the game wrote them. Every line is kept
// in memory (tests read them), and optionally written to stderr and to a file, one per line.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pitlane {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  Log() = default;
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  ~Log();

  void info(std::string_view line) { write(LogLevel::Info, line); }
  void warning(std::string_view line) { write(LogLevel::Warning, line); }
  void error(std::string_view line) { write(LogLevel::Error, line); }
  void write(LogLevel level, std::string_view line);

  void set_echo_to_stderr(bool echo) { echo_ = echo; }
  // Appends every later line to `path`; returns false (and logs why) when it cannot open it.
  [[nodiscard]] bool open_file(const std::filesystem::path& path);

  [[nodiscard]] const std::vector<LogEntry>& entries() const { return entries_; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool contains(std::string_view line) const;
  [[nodiscard]] std::size_t count(std::string_view line) const;
  [[nodiscard]] std::size_t error_count() const;
  // Index of the first line equal to `line` at or after `from`, or npos.
  [[nodiscard]] std::size_t find(std::string_view line, std::size_t from = 0) const;
  // NOLINTNEXTLINE(readability-identifier-naming): named as std::string::npos
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  std::vector<LogEntry> entries_;
  bool echo_ = false;
  std::FILE* file_ = nullptr;
};

}  // namespace pitlane
