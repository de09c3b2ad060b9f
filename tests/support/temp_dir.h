#pragma once
// TempDir: a fresh, empty directory of its own under the system's temporary directory, made
// with mkdtemp (a name nobody else holds, so two users or two runs of a suite never meet in it)
// and removed with everything in it when the TempDir goes.

#include <filesystem>

namespace pitlane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace pitlane::testing
