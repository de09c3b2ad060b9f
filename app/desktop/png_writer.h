#pragma once
// Writes an RGBA picture as a PNG file (screenshots).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pitlane::app {

// `rgba` holds width * height * 4 bytes, rows top to bottom. Returns false with a reason when
// the file cannot be written; a half-written file is removed.
[[nodiscard]] bool write_png(const std::filesystem::path& path, int width, int height,
                             const std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace pitlane::app
