#pragma once
// Files named on the command line (a script, a settings file, a level table) are read whole:
// only a regular file of at most kMaxInputBytes is accepted, so a directory, a device such as
// /dev/zero or a huge file is a clear error instead of an endless read or an allocation failure.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pitlane::app {

inline constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{16} << 20;  // 16 MiB

// Reads `path` into `out`. Returns empty on success, else a message naming `what` and the file
// ("cannot read script run.txt: it is a directory").
[[nodiscard]] std::string read_input_file(const std::filesystem::path& path, std::string_view what, std::string& out);

}  // namespace pitlane::app
