#pragma once
// StoreLock: one game per data folder. An advisory lock (flock) on a lock file beside the save,
// held for the life of the object. The kernel drops it when the process dies, however it dies,
// so a killed game never blocks the next start. Take it before the store is opened: a second
// game must not even read a save that the first one is writing.

#include <filesystem>
#include <string>

namespace pitlane {

class StoreLock {
 public:
  enum class Status {
    Held,         // this process owns the folder
    InUse,        // another process holds the lock
    Unavailable,  // no lock file can be made (a read-only folder): nobody can write there anyway
  };

  // Creates `dir` if needed and tries the lock once, without waiting.
  explicit StoreLock(const std::filesystem::path& dir);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

  [[nodiscard]] Status status() const { return status_; }
  // Why the lock is unavailable (empty otherwise).
  [[nodiscard]] const std::string& error() const { return error_; }

  static constexpr const char* kFileName = "prefs.sqlite3.lock";

 private:
  int fd_ = -1;
  Status status_ = Status::Unavailable;
  std::string error_;
};

}  // namespace pitlane
