/*
 * Keeps recent lines in memory and copies each one to stderr and to a file when those are on.
 * first_ is the index of the oldest line still held and rises as lines are dropped, so an index
 * from find() keeps naming the same line. write() appends and then trims, and keep_from() moves
 * the pin that trimming respects.
 */
#include "platform/engine/log.h"

#include <algorithm>

namespace pitlane {

Log::~Log() {
  if (file_ != nullptr) std::fclose(file_);
}

void Log::write(LogLevel level, std::string_view line) {
  entries_.push_back({level, std::string(line)});
  trim();
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
}

void Log::trim() {
  // Past the ring's size a line leaves unless it is pinned; past the hard bound it leaves
  // all the same.
  while (entries_.size() > kPinnedLines || (entries_.size() > kKeptLines && (pin_ == npos || first_ < pin_))) {
    entries_.pop_front();
    ++first_;
  }
}

void Log::keep_from(std::size_t index) {
  pin_ = index;
  trim();
}

const LogEntry* Log::line(std::size_t index) const {
  // The first test guards the second, whose unsigned subtraction would wrap for a dropped line.
  if (index < first_ || index - first_ >= entries_.size()) return nullptr;
  return &entries_[index - first_];
}

bool Log::open_file(const std::filesystem::path& path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    // file_ is null here, so this error reaches memory and the echo only.
    error("log: cannot open " + path.string());
    return false;
  }
  return true;
}

bool Log::contains(std::string_view line) const { return find(line) != npos; }

std::size_t Log::count(std::string_view line) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.text == line; }));
}

std::size_t Log::error_count() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const LogEntry& e) { return e.level == LogLevel::Error; }));
}

std::size_t Log::find(std::string_view line, std::size_t from) const {
  for (std::size_t i = std::max(from, first_) - first_; i < entries_.size(); ++i) {
    if (entries_[i].text == line) return first_ + i;
  }
  return npos;
}

std::string Log::printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xc3 would be negative and count as a control
    // character without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace pitlane
