// pitlane: the game. With a display and a desktop front end it opens a window; otherwise (and
// with --headless) it runs the same game headless, driven by a script or by the bundled demo.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/demo_script.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "content/scenes.h"
#include "platform/engine/runtime.h"

namespace {

using pitlane::app::AppOptions;

bool read_file(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

int run(const AppOptions& options) {
  pitlane::RuntimeOptions ro;
  ro.data_dir = options.data_dir;
  ro.log_file = options.log_file;
  if (options.seed) ro.seed = *options.seed;
  if (!options.settings_file.empty()) {
    if (std::string err = ro.settings.load_file(options.settings_file); !err.empty()) {
      std::cerr << "pitlane: " << err << "\n";
      return 2;
    }
  }

  std::string script_text;
  const bool demo = options.script_file.empty();
  if (demo) {
    script_text = std::string(pitlane::app::demo_script());
  } else if (!read_file(options.script_file, script_text)) {
    std::cerr << "pitlane: cannot read script " << options.script_file.string() << "\n";
    return 2;
  }
  pitlane::app::ParsedScript parsed = pitlane::app::parse_script(script_text);
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return 2;
  }

  // The demo prints the game's log as it plays; scripted runs keep stderr for their verdict.
  ro.log_to_stderr = demo && options.log_file.empty();
  pitlane::Runtime runtime(std::move(ro));
  // Headless runs never start a browser: links are recorded (and logged by the game).
  runtime.app().set_url_opener([](const std::string&) {});
  pitlane::content::register_scenes(runtime);
  runtime.load_scene_now(pitlane::content::first_scene());

  pitlane::app::ScriptRunner runner(runtime, options.frame_dt, std::cerr);
  // Pending store writes are committed when the runtime closes, as on a normal exit.
  return runner.run(parsed.script);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pitlane::app::ParsedOptions parsed = pitlane::app::parse_options(args);
  if (!parsed.error.empty()) {
    std::cerr << "pitlane: " << parsed.error << "\n" << pitlane::app::usage_text();
    return 2;
  }
  if (parsed.options.help) {
    std::cout << pitlane::app::usage_text();
    return 0;
  }
  AppOptions options = parsed.options;
  if (!options.headless) {
    // The desktop front end is not part of this build yet: play the same game headless.
    std::cerr << "pitlane: no desktop front end in this build; playing headless\n";
    options.headless = true;
  }
  return run(options);
}
