#include "platform/engine/log.h"

#include <algorithm>

namespace pitlane {

Log::~Log() {
  if (file_ != nullptr) std::fclose(file_);
}

void Log::write(LogLevel level, std::string_view line) {
  entries_.push_back({level, std::string(line)});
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

bool Log::open_file(const std::filesystem::path& path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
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
  for (std::size_t i = from; i < entries_.size(); ++i) {
    if (entries_[i].text == line) return i;
  }
  return npos;
}

}  // namespace pitlane
