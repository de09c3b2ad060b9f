/*
 * Creates a uniquely named directory on construction and deletes its whole tree on destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>  // mkdtemp

#include <cerrno>
#include <string>
#include <system_error>

namespace pitlane::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so the buffer must be writable.
  std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace pitlane::testing
