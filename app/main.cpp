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
#ifdef PITLANE_HAVE_DESKTOP
#include "app/desktop/desktop_frontend.h"
#endif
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

bool window_possible() {
#ifdef PITLANE_HAVE_DESKTOP
  return pitlane::app::DesktopFrontend::display_available();
#else
  return false;
#endif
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

  const bool windowed = !options.headless;
  std::string script_text;
  const bool demo = options.script_file.empty() && !windowed;
  if (demo) {
    script_text = std::string(pitlane::app::demo_script());
  } else if (!options.script_file.empty() && !read_file(options.script_file, script_text)) {
    std::cerr << "pitlane: cannot read script " << options.script_file.string() << "\n";
    return 2;
  }
  pitlane::app::ParsedScript parsed = pitlane::app::parse_script(script_text);
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return 2;
  }

  // The demo and the window print the game's log as it plays; scripted runs keep stderr for
  // their verdict.
  ro.log_to_stderr = options.script_file.empty() && options.log_file.empty();
  pitlane::Runtime runtime(std::move(ro));
  // Headless runs never start a browser: links are only recorded (the game logs them).
  if (!windowed) runtime.app().set_url_opener([](const std::string&) {});
  pitlane::content::register_scenes(runtime);
  runtime.load_scene_now(pitlane::content::first_scene());

  pitlane::app::ScriptRunner runner(runtime, options.frame_dt, std::cerr);
#ifdef PITLANE_HAVE_DESKTOP
  if (windowed) {
    pitlane::app::DesktopFrontend frontend(runtime);
    std::string error;
    if (!frontend.open(1280, 720, error)) {
      std::cerr << "pitlane: cannot open a window: " << error << "\n";
      return 1;
    }
    int status = 0;
    if (options.script_file.empty()) {
      status = frontend.run_interactive();
    } else {
      runner.set_frame_observer([&frontend] { (void)frontend.present(); });
      status = runner.run(parsed.script);
    }
    if (status == 0 && options.bench_frames > 0) status = frontend.run_bench(options.bench_frames, std::cout);
    if (!options.screenshot_file.empty() && !frontend.save_screenshot(options.screenshot_file)) {
      std::cerr << "pitlane: cannot write " << options.screenshot_file.string() << ": " << frontend.last_error()
                << "\n";
      if (status == 0) status = 1;
    }
    return status;
  }
#endif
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
  if (!options.headless && !window_possible()) {
    std::cerr << "pitlane: no display here; playing headless\n";
    options.headless = true;
  }
  if (options.headless && !options.screenshot_file.empty()) {
    std::cerr << "pitlane: --screenshot needs a window (run without --headless, e.g. under xvfb-run)\n";
    return 2;
  }
  if (options.headless && options.bench_frames > 0) {
    std::cerr << "pitlane: --bench-frames needs a window (run without --headless, e.g. under xvfb-run)\n";
    return 2;
  }
  return run(options);
}
