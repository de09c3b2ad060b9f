#pragma once
// The save file as another program sees it: rows read through a connection of their own, so a
// test shows what is on disk, not what the game's store holds in memory.

#include <filesystem>
#include <map>
#include <string>

namespace pitlane::testing {

// Every row of the store file at `path` as key -> "kind:value"; empty when the file cannot be
// read.
[[nodiscard]] std::map<std::string, std::string> file_rows(const std::filesystem::path& path);

}  // namespace pitlane::testing
