/*
 * Turns the command line into a ParsedOptions and supplies the help text. parse_options walks the
 * arguments from left to right, fills in the options as it goes and returns at the first argument
 * it cannot accept, with error set. Options read before the mistake keep their new values, so a
 * caller has to look at error before using them. File names are stored as given; nothing here
 * opens them.
 */
#include "app/app_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pitlane::app {

namespace {

// std::stod throws when the text holds no number or one out of range, hence the catch. It also
// stops quietly at the first character it cannot use: "0.5s" gives used = 3 against a size of 4
// and is refused, though out already holds 0.5. Read out only after a true result.
bool parse_double(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string usage_text() {
  return "usage: pitlane [--headless] [--data-dir DIR] [--log FILE] [--script FILE] [--seed N]\n"
         "               [--settings FILE] [--levels FILE] [--frame-dt S] [--live-network]\n"
         "               [--screenshot F] [--bench-frames N] [--record-sound F] [--help]\n"
         "  --headless       run without a window (frames of a fixed length)\n"
         "  --data-dir DIR   where the save file prefs.sqlite3 lives\n"
         "  --log FILE       write every log line to FILE (- for stderr)\n"
         "  --script FILE    drive the run with a script (see README)\n"
         "  --seed N         seed of the game's random source\n"
         "  --settings FILE  key = value settings over the built-in defaults\n"
         "  --levels FILE    play the level table in FILE instead of the built-in one\n"
         "  --frame-dt S     headless frame length in seconds (default 1/60)\n"
         "  --live-network   headless: downloads take their wall time instead of one frame\n"
         "  --screenshot F   windowed runs: save the last frame as a PNG when the run ends\n"
         "  --bench-frames N windowed runs: after the script, draw N frames uncapped and print\n"
         "                   frames per second and the mean, median and 99th-percentile frame times,\n"
         "                   then draw calls and triangles per frame by what they draw\n"
         "  --record-sound F write what the run sounds like to F (a WAV file)\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  AppOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Captures i by reference, so taking a value also moves the loop past it. The next argument is
    // taken whatever it looks like, which is what lets "--log -" through.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        parsed.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--live-network") {
      o.live_network = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the line still sets error.
      o.help = true;
    } else if (a == "--data-dir") {
      if (!value(v)) return parsed;
      // An empty name would silently mean the current folder.
      if (v.empty()) {
        parsed.error = "--data-dir needs a folder name, got an empty one";
        return parsed;
      }
      o.data_dir = v;
    } else if (a == "--log") {
      if (!value(v)) return parsed;
      o.log_file = v;
    } else if (a == "--script") {
      if (!value(v)) return parsed;
      o.script_file = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return parsed;
      o.screenshot_file = v;
    } else if (a == "--record-sound") {
      if (!value(v)) return parsed;
      o.sound_file = v;
    } else if (a == "--settings") {
      if (!value(v)) return parsed;
      o.settings_file = v;
    } else if (a == "--levels") {
      if (!value(v)) return parsed;
      o.levels_file = v;
    } else if (a == "--seed") {
      if (!value(v)) return parsed;
      std::uint64_t seed = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      // An overflow or a text without leading digits shows in ec; trailing characters show in end,
      // as in "12x", where it stops at the x.
      if (ec != std::errc() || end != v.data() + v.size()) {
        parsed.error = "--seed needs a whole number from 0 to 18446744073709551615, got " + v;
        return parsed;
      }
      o.seed = seed;
    } else if (a == "--bench-frames") {
      if (!value(v)) return parsed;
      int frames = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), frames);
      // Zero is refused because bench_frames uses it for no benchmark. A minus sign parses for an
      // int, so the lower bound also catches "-5".
      if (ec != std::errc() || end != v.data() + v.size() || frames < 1 || frames > 1000000) {
        parsed.error = "--bench-frames needs a whole number from 1 to 1000000, got " + v;
        return parsed;
      }
      o.bench_frames = frames;
    } else if (a == "--frame-dt") {
      if (!value(v)) return parsed;
      double dt = 0;
      // The range test alone would let NaN through, since both comparisons are false for it;
      // parse_double has already refused it. The text "1/60" fails too, as the number ends at the
      // slash.
      if (!parse_double(v, dt) || dt < kMinFrameDt || dt > kMaxFrameDt) {
        parsed.error = "--frame-dt needs a number of seconds from 0.0001 to 1, got " + v;
        return parsed;
      }
      o.frame_dt = dt;
    } else {
      parsed.error = "unknown option " + a;
      return parsed;
    }
  }
  return parsed;
}

}  // namespace pitlane::app
