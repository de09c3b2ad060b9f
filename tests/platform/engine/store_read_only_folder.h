#pragma once
// A folder made read-only for a test, and made writable again on release.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace pitlane::testing {

// Root writes through a mode of 0555, so as root the folder is bind-mounted read-only onto
// itself instead; anyone else gets the chmod.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
    if (::geteuid() == 0) {
      mounted_ = ::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (mounted_ && ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(dir_.c_str(), MNT_DETACH);
        mounted_ = false;
      }
      ok_ = mounted_;
    } else {
      ok_ = ::chmod(dir_.c_str(), 0555) == 0;
    }
  }
  ~ReadOnlyFolder() { release(); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }
  void release() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (::geteuid() != 0) ::chmod(dir_.c_str(), 0755);
    mounted_ = false;
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  bool ok_ = false;
};

}  // namespace pitlane::testing
