// pitlane: the game. With a display and a desktop front end it opens a window; otherwise (and
// with --headless) it runs the same game headless, driven by a script or by the bundled demo.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_options.h"
#include "app/demo_script.h"
#include "app/input_file.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "app/setting_bounds.h"
#ifdef PITLANE_HAVE_DESKTOP
#include "app/desktop/desktop_frontend.h"
#include "app/desktop/sound_recorder.h"
#endif
#include "content/modules.h"
#include "content/scenes.h"
#include "platform/engine/runtime.h"
#include "platform/engine/store_lock.h"

namespace {

// The signal that asked the game to stop, or 0. The handler only records it: the frame loop
// ends at the next frame boundary and the normal exit commits what is pending.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int sig) { g_stop_signal = sig; }

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // Past a file size limit a write fails like one on a full disk, and the store goes on
  // read-only, instead of the game being killed.
  std::signal(SIGXFSZ, SIG_IGN);
}

using pitlane::app::AppOptions;
using pitlane::app::read_input_file;

// A folder of its own under the system's temporary directory, removed with everything in it
// when this goes out of scope.
class TempDir {
 public:
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  bool create(const std::string& prefix) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    if (ec || mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Empty when `path` can be opened for appending (it is created if missing), else the reason.
std::string check_writable(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return "it is a directory";
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return std::strerror(errno);
  std::fclose(f);
  return {};
}

#ifdef PITLANE_HAVE_DESKTOP
// The run's status once the recorded sound (if any) is written out.
// With --record-sound, the run's mix goes to a file; false (and a message) when it cannot be opened.
bool start_sound(std::optional<pitlane::app::SoundRecorder>& recorder, pitlane::Runtime& runtime,
                 const std::filesystem::path& file) {
  if (file.empty()) return true;
  recorder.emplace(runtime);
  if (std::string err; !recorder->open(file, err)) {
    std::cerr << "pitlane: " << err << "\n";
    return false;
  }
  return true;
}

int finish_sound(std::optional<pitlane::app::SoundRecorder>& recorder, int status) {
  if (std::string err; recorder && !recorder->finish(err)) {
    std::cerr << "pitlane: " << err << "\n";
    return status == 0 ? 1 : status;
  }
  return status;
}
#endif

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
  // "--log -" is stderr itself, not a file named "-".
  const bool log_to_stderr_option = options.log_file == "-";
  if (!log_to_stderr_option && !options.log_file.empty()) {
    // Found out now, not by a run whose log silently went nowhere.
    if (std::string err = check_writable(options.log_file); !err.empty()) {
      std::cerr << "pitlane: cannot write the log file " << options.log_file.string() << ": " << err << "\n";
      return 2;
    }
    ro.log_file = options.log_file;
  }
  if (!options.sound_file.empty()) {
    if (std::string err = check_writable(options.sound_file); !err.empty()) {
      std::cerr << "pitlane: cannot write the sound file " << options.sound_file.string() << ": " << err << "\n";
      return 2;
    }
  }
  // A headless run is a simulation: a download takes one frame of game time whatever the
  // machine's speed. Windowed play never holds a frame for the network.
  ro.wait_for_transfers = options.headless && !options.live_network;
  // Nobody sees a headless run's frames.
  ro.presents = !options.headless;
  // Nor hears it, unless it is recorded.
  ro.heard = !options.headless || !options.sound_file.empty();
  if (options.seed) ro.seed = *options.seed;
  if (!options.settings_file.empty()) {
    std::string text;
    std::string err = read_input_file(options.settings_file, "settings file", text);
    if (err.empty()) err = ro.settings.load_text(text);
    if (err.empty()) err = pitlane::app::check_numeric_settings(ro.settings);
    if (!err.empty()) {
      std::cerr << "pitlane: " << err << "\n";
      return 2;
    }
  }
  pitlane::content::LevelTable levels = pitlane::content::builtin_level_table();
  if (!options.levels_file.empty()) {
    std::string text;
    if (std::string err = read_input_file(options.levels_file, "level table", text); !err.empty()) {
      std::cerr << "pitlane: " << err << "\n";
      return 2;
    }
    levels = pitlane::content::parse_level_table(text, options.levels_file.string());
    if (levels.error.empty() && levels.levels.empty()) levels.error = options.levels_file.string() + ": no levels";
    if (!levels.error.empty()) {
      std::cerr << "pitlane: " << levels.error << "\n";
      return 2;
    }
  }

  const bool windowed = !options.headless;
  std::string script_text;
  const bool demo = options.script_file.empty() && !windowed;
  if (demo) {
    script_text = std::string(pitlane::app::demo_script());
  } else if (!options.script_file.empty()) {
    if (std::string err = read_input_file(options.script_file, "script", script_text); !err.empty()) {
      std::cerr << "pitlane: " << err << "\n";
      return 2;
    }
  }
  pitlane::app::ParsedScript parsed = pitlane::app::parse_script(script_text);
  if (!parsed.error.empty()) {
    std::cerr << parsed.error << "\n";
    return 2;
  }

  // The demo is a first start (privacy notice, tutorial): on the player's real save it would
  // work once, and spoil the next windowed game's first-time experience. It gets a fresh save
  // of its own every time; windowed play keeps the real one.
  TempDir demo_save;
  if (demo && options.data_dir.empty()) {
    if (!demo_save.create("pitlane-demo-")) {
      std::cerr << "pitlane: cannot make a temporary folder for the demo's save\n";
      return 2;
    }
    ro.data_dir = demo_save.path();
  }

  // The demo and the window print the game's log as it plays; scripted runs keep stderr for
  // their verdict.
  ro.log_to_stderr = log_to_stderr_option || (options.script_file.empty() && options.log_file.empty());

  // One game per data folder, decided before anything reads the store.
  const std::filesystem::path data_dir = ro.data_dir.empty() ? pitlane::Store::default_directory() : ro.data_dir;
  const pitlane::StoreLock lock(data_dir);
  if (lock.status() == pitlane::StoreLock::Status::InUse) {
    const std::string line = "another Pitlane is using " + data_dir.string();
    std::cerr << "pitlane: " << line << "\n";
    // Appended, not truncated: the log may be the one the running game is writing.
    if (!options.log_file.empty() && !log_to_stderr_option)
      std::ofstream(options.log_file, std::ios::app) << line << "\n";
    return 2;
  }

  // The store, the modules and the first scene: the game up to its first frame.
  auto build_game = [&ro, &levels, windowed] {
    auto game = std::make_unique<pitlane::Runtime>(std::move(ro));
    pitlane::Runtime& rt = *game;
    pitlane::content::install_modules(rt);
    rt.add_hook(pitlane::FramePhase::EndFrame, "stop signal", [&rt](float) {
      if (g_stop_signal != 0) rt.app().quit();
    });
    // Headless runs never start a browser: links are only recorded (the game logs them).
    if (!windowed) rt.app().set_url_opener([](const std::string&) {});
    pitlane::content::register_scenes(rt, std::move(levels));
    rt.load_scene_now(pitlane::content::first_scene());
    return game;
  };

#ifdef PITLANE_HAVE_DESKTOP
  if (windowed) {
    // The window, its GL context and the driver behind them take several times longer to start
    // than the game's own setting up (a first start also creates the save), so the game is set
    // up on another thread meanwhile. It touches nothing the window does; the front end takes
    // the runtime once both are done.
    std::future<std::unique_ptr<pitlane::Runtime>> setting_up = std::async(std::launch::async, build_game);
    std::unique_ptr<pitlane::Runtime> runtime;  // before the front end: it must outlive it
    pitlane::app::DesktopFrontend frontend;
    std::string error;
    const bool opened = frontend.open(1280, 720, error);
    runtime = setting_up.get();
    if (!opened) {
      std::cerr << "pitlane: cannot open a window: " << error << "\n";
      return 1;
    }
    frontend.attach(*runtime);
    std::optional<pitlane::app::SoundRecorder> recorder;
    if (!start_sound(recorder, *runtime, options.sound_file)) return 2;
    int status = 0;
    if (options.script_file.empty()) {
      status = frontend.run_interactive();
    } else {
      pitlane::app::ScriptRunner runner(*runtime, options.frame_dt, std::cerr);
      runner.set_frame_observer([&frontend] { (void)frontend.present(); });
      status = runner.run(parsed.script);
    }
    if (status == 0 && options.bench_frames > 0) status = frontend.run_bench(options.bench_frames, std::cout);
    if (!options.screenshot_file.empty() && !frontend.save_screenshot(options.screenshot_file)) {
      std::cerr << "pitlane: cannot write " << options.screenshot_file.string() << ": " << frontend.last_error()
                << "\n";
      if (status == 0) status = 1;
    }
    return finish_sound(recorder, status);
  }
#endif

  const std::unique_ptr<pitlane::Runtime> runtime = build_game();
  pitlane::app::ScriptRunner runner(*runtime, options.frame_dt, std::cerr);
#ifdef PITLANE_HAVE_DESKTOP
  std::optional<pitlane::app::SoundRecorder> recorder;
  if (!start_sound(recorder, *runtime, options.sound_file)) return 2;
  // Pending store writes are committed when the runtime closes, as on a normal exit.
  return finish_sound(recorder, runner.run(parsed.script));
#else
  if (!options.sound_file.empty()) {
    std::cerr << "pitlane: --record-sound needs the desktop build\n";
    return 2;
  }
  // Pending store writes are committed when the runtime closes, as on a normal exit.
  return runner.run(parsed.script);
#endif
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
  install_signal_handlers();
  const int status = run(options);
  if (g_stop_signal != 0) {
    // Saved and closed: now die of the signal, so the parent sees why the game ended.
    std::signal(g_stop_signal, SIG_DFL);
    std::raise(g_stop_signal);
  }
  return status;
}
