#pragma once
// Command-line options of the `pitlane` executable.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pitlane::app {

// --frame-dt bounds: below a tenth of a millisecond a scripted wait of an hour would be more
// frames than a count can hold.
inline constexpr double kMinFrameDt = 0.0001;
inline constexpr double kMaxFrameDt = 1.0;

struct AppOptions {
  bool headless = false;
  bool help = false;
  std::filesystem::path data_dir;  // empty: the user's data directory
  std::filesystem::path log_file;
  std::filesystem::path script_file;
  std::filesystem::path settings_file;
  std::filesystem::path levels_file;      // a level table to play instead of the built-in one
  std::filesystem::path screenshot_file;  // windowed runs: a PNG of the last frame
  std::filesystem::path sound_file;       // the run's mix as a WAV file
  std::optional<std::uint64_t> seed;
  double frame_dt = 1.0 / 60.0;  // headless frame length in unscaled seconds
  // Headless runs wait for downloads at each frame (one frame of game time per download);
  // --live-network lets them take their wall time instead, as windowed play always does.
  bool live_network = false;
  // Windowed runs: after the script, draw this many frames as fast as possible (no vsync, no
  // frame cap) and print the frame rate and frame times. 0: no benchmark.
  int bench_frames = 0;
};

struct ParsedOptions {
  AppOptions options;
  std::string error;  // empty when the command line was understood
};

ParsedOptions parse_options(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace pitlane::app
