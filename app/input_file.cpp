/*
 * Reads a whole regular file into a string, testing its kind and size before opening it, and
 * reports failures as a message.
 */
#include "app/input_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace pitlane::app {

std::string read_input_file(const std::filesystem::path& path, std::string_view what, std::string& out) {
  const std::string prefix = "cannot read " + std::string(what) + " " + path.string() + ": ";
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return prefix + ec.message();
  if (std::filesystem::is_directory(status)) return prefix + "it is a directory";
  if (!std::filesystem::is_regular_file(status)) return prefix + "not a regular file";
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return prefix + ec.message();
  if (size > kMaxInputBytes) return prefix + "larger than 16 MiB";
  std::ifstream in(path, std::ios::binary);
  if (!in) return prefix + "cannot open it";
  std::ostringstream text;
  // An empty file sets failbit on text, but str() is still empty, so it counts as success.
  text << in.rdbuf();
  // Replaced before the second size check, so out can hold text even when an error is returned.
  out = text.str();
  // It may have grown between the size check and the read.
  if (out.size() > kMaxInputBytes) return prefix + "larger than 16 MiB";
  return {};
}

}  // namespace pitlane::app
