// pitlane in the browser: the same game as the desktop executable, started by the page
// (index.html, page.js) once the browser storage is mounted at the data folder and the settings
// and any script are in the page's file system. The page passes the command line the desktop
// executable takes; a script is played a frame at a time inside the page's animation frames.

#include <emscripten.h>
#include <emscripten/em_asm.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/desktop/frame_stats.h"
#include "app/drive_commands.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "app/setting_bounds.h"
#include "app/web/web_frontend.h"
#include "content/modules.h"
#include "content/scenes.h"
#include "platform/engine/application.h"
#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"

namespace {

struct Game {
  std::unique_ptr<pitlane::Runtime> runtime;
  std::unique_ptr<pitlane::app::WebFrontend> frontend;
  pitlane::app::ParsedScript script;
  std::unique_ptr<pitlane::app::ScriptRunner> runner;
  int frames_per_draw = 1;
  // Stepped by the page (pitlane_step) instead of by animation frames: a browser test then
  // puts its touches, keys and tilts between two known frames.
  bool stepped = false;
  int bench_frames = 0;
  int bench_warm_up = 0;  // frames still to draw before the first one timed
  std::vector<double> bench_times;
  std::vector<double> bench_work;  // of each timed frame, the time spent in the game's own code
  double last_time = 0;
};

// Frames drawn before the benchmark times any: the first ones upload the world.
constexpr int kBenchWarmUpFrames = 30;
constexpr double kBenchFrameSeconds = 1.0 / 60.0;
// The browser presents frames on the display's vsyncs, 60 a second in the benchmark's browser.
constexpr double kVsyncSeconds = 1.0 / 60.0;

Game* g_game = nullptr;

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

void tell_page_failed(const std::string& why) {
  EM_ASM(
      {
        if (Module.pitlaneFailed) Module.pitlaneFailed(UTF8ToString($0));
      },
      why.c_str());
}

void play_frame(void* user) {
  auto* game = static_cast<Game*>(user);
  const double now = emscripten_get_now() / 1000.0;
  const double elapsed = game->last_time == 0 ? 0 : now - game->last_time;
  game->last_time = now;
  if (game->runtime->app().quit_requested()) {
    game->frontend->flush_store();
    emscripten_cancel_main_loop();
    return;
  }
  game->frontend->tick(elapsed);
}

void tell_page_done(int status) {
  EM_ASM(
      {
        if (Module.pitlaneScriptDone) Module.pitlaneScriptDone($0);
      },
      status);
}

// The frame benchmark: the race drawn for a number of frames of 1/60 s of game time each, as
// fast as the browser presents them. A frame's time is the time between two animation frames:
// the browser holds the next one back until the GPU process has drawn the last. The page's own
// part of it (the game's update and its WebGL calls, which the GPU process carries out after)
// is logged on a line of its own: when it is far below the frame's time, the frame waits on
// the browser's drawing, not on the game.
void bench_frame(void* user) {
  auto* game = static_cast<Game*>(user);
  const double now = emscripten_get_now() / 1000.0;
  if (game->bench_warm_up > 0) {
    if (--game->bench_warm_up == 0) game->frontend->clear_draw_counts();
  } else {
    game->bench_times.push_back(now - game->last_time);
  }
  game->last_time = now;
  if (static_cast<int>(game->bench_times.size()) >= game->bench_frames) {
    emscripten_cancel_main_loop();
    const std::vector<int> by_vsyncs = pitlane::app::frames_by_period(game->bench_times, kVsyncSeconds, 4);
    std::cout << pitlane::app::summarize_frames(std::move(game->bench_times)).line() << std::endl;
    std::cout << fmt::format("bench: frames by the vsyncs they fit in: 1: {}, 2: {}, 3: {}, 4 or more: {}",
                             by_vsyncs[0], by_vsyncs[1], by_vsyncs[2], by_vsyncs[3])
              << std::endl;
    const pitlane::app::FrameStats work = pitlane::app::summarize_frames(std::move(game->bench_work));
    std::cout << fmt::format("bench: the page's own work per frame: mean {:.2f} ms, median {:.2f} ms, p99 {:.2f} ms",
                             work.mean_ms, work.median_ms, work.p99_ms)
              << std::endl;
    std::cout << game->frontend->draw_counts(game->bench_frames) << std::endl;
    tell_page_done(0);
    return;
  }
  game->frontend->tick(kBenchFrameSeconds);
  if (game->bench_warm_up == 0) game->bench_work.push_back(emscripten_get_now() / 1000.0 - now);
}

void script_ended(Game& game, int status) {
  std::cerr.flush();
  game.frontend->flush_store();
  emscripten_cancel_main_loop();
  if (status == 0 && game.bench_frames > 0) {
    game.bench_warm_up = kBenchWarmUpFrames;
    game.bench_times.reserve(static_cast<std::size_t>(game.bench_frames));
    game.bench_work.reserve(static_cast<std::size_t>(game.bench_frames));
    emscripten_set_main_loop_arg(&bench_frame, &game, 0, false);
    return;
  }
  tell_page_done(status);
}

// Runs up to `frames` frames of the script (with `to_new_line`, only until it moves on to
// another line); its status once it has ended.
std::optional<int> advance_script(Game& game, int frames, bool to_new_line) {
  std::optional<int> status;
  auto& http = game.runtime->service<pitlane::HttpClient>();
  const int line = game.runner->line();
  for (int i = 0; i < frames && !status; ++i) {
    if (http.waiting_for_network()) break;
    status = game.runner->advance();
    if (to_new_line && game.runner->line() != line) break;
  }
  // Tests in the page wait for a given line before they act (a touch, a page hidden).
  EM_ASM({ Module.pitlaneScriptLine = $0; }, game.runner->line());
  return status;
}

// A scripted run sees the network as the headless runner does: game time stands still while a
// download is on its way, and the page keeps drawing meanwhile.
void script_frame(void* user) {
  auto* game = static_cast<Game*>(user);
  const std::optional<int> status = game->stepped ? std::nullopt : advance_script(*game, game->frames_per_draw, false);
  game->frontend->present();
  if (status) script_ended(*game, *status);
}

// Takes one of the page's own options out of the command line: "--frames-per-draw N" lets a
// scripted run step several game frames for each frame it draws, "--bench-frames N" draws N
// timed frames after the script.
int take_number(std::vector<std::string>& args, const std::string& flag, int fallback, int most) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != flag) continue;
    const int n = std::atoi(args[i + 1].c_str());
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return n >= 1 && n <= most ? n : fallback;
  }
  return fallback;
}

// "--stepped": the page steps the script (pitlane_step); "--with-sound": sound in a scripted run.
bool take_flag(std::vector<std::string>& args, const std::string& flag) {
  const auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

}  // namespace

extern "C" {

// The page calls these on visibilitychange, pagehide and blur.
EMSCRIPTEN_KEEPALIVE void pitlane_page_hidden() {
  if (g_game != nullptr && g_game->frontend) g_game->frontend->set_hidden(true);
}

// The page's deviceorientation events, already turned into a tilt to the right for the way the
// screen is turned.
EMSCRIPTEN_KEEPALIVE void pitlane_set_tilt(float degrees) {
  if (g_game != nullptr && g_game->frontend) g_game->frontend->set_tilt(degrees);
}

// A stepped script (the page option stepped=1): runs up to `frames` of its frames at once,
// stopping early once it moves on to another line (Module.pitlaneScriptLine), and gives its
// exit status, or -1 while it goes on. A frame waiting for the network is not run.
EMSCRIPTEN_KEEPALIVE int pitlane_step(int frames) {
  if (g_game == nullptr || !g_game->runner || !g_game->stepped) return -1;
  const std::optional<int> status = advance_script(*g_game, std::max(frames, 0), true);
  if (!status) return -1;
  g_game->stepped = false;  // ended: the last frames are drawn as usual
  script_ended(*g_game, *status);
  return *status;
}

// Draws the current frame again without running the game, for a page that reads the canvas in
// the same task (the drawing buffer is then sure to hold the frame).
EMSCRIPTEN_KEEPALIVE void pitlane_redraw() {
  if (g_game != nullptr && g_game->frontend) g_game->frontend->redraw();
}

// Where the on-screen driving controls show, into Module.pitlaneControls: for each of gas,
// brake, left, right, handbrake, Wheel and StickBase that shows, [x, y, width, height] in CSS
// pixels from the canvas's top-left corner. Tests put their touches there.
EMSCRIPTEN_KEEPALIVE void pitlane_find_controls() {
  EM_ASM({ Module.pitlaneControls = {}; });
  if (g_game == nullptr) return;
  for (const char* name : {"gas", "brake", "left", "right", "handbrake", "Wheel", "StickBase"}) {
    const std::optional<pitlane::Rect> r = pitlane::app::on_screen_control(*g_game->runtime, name);
    if (!r) continue;
    const pitlane::Vec2 top_left = g_game->frontend->to_css({r->x, r->y_max()});
    const pitlane::Vec2 bottom_right = g_game->frontend->to_css({r->x_max(), r->y});
    EM_ASM({ Module.pitlaneControls[UTF8ToString($0)] = Array.of($1, $2, $3, $4); }, name, top_left.x, top_left.y,
           bottom_right.x - top_left.x, bottom_right.y - top_left.y);
  }
}

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto game = std::make_unique<Game>();
  game->frames_per_draw = take_number(args, "--frames-per-draw", 1, 1000);
  game->stepped = take_flag(args, "--stepped");
  const bool with_sound = take_flag(args, "--with-sound");
  pitlane::app::ParsedOptions parsed = pitlane::app::parse_options(args);
  if (!parsed.error.empty()) {
    tell_page_failed(parsed.error);
    return 2;
  }
  const pitlane::app::AppOptions& options = parsed.options;
  game->bench_frames = options.bench_frames;

  pitlane::RuntimeOptions ro;
  ro.data_dir = options.data_dir;
  ro.log_to_stderr = true;  // the browser console (and the page, with ?log=1)
  if (options.seed) ro.seed = *options.seed;
  if (!options.settings_file.empty()) {
    // The URL's parameters end up in this file too, so a value out of range is refused here
    // as the desktop refuses it, before it reaches a conversion it does not fit.
    std::string err = ro.settings.load_file(options.settings_file);
    if (err.empty()) err = pitlane::app::check_numeric_settings(ro.settings);
    if (!err.empty()) {
      tell_page_failed(err);
      return 2;
    }
  }
  std::string script_text;
  const bool scripted = !options.script_file.empty();
  if (scripted) {
    if (!read_file(options.script_file.string(), script_text)) {
      tell_page_failed("cannot read script " + options.script_file.string());
      return 2;
    }
    game->script = pitlane::app::parse_script(script_text);
    if (!game->script.error.empty()) {
      std::cerr << game->script.error << "\n";
      tell_page_done(2);
      return 2;
    }
  }

  game->runtime = std::make_unique<pitlane::Runtime>(std::move(ro));
  pitlane::Runtime& runtime = *game->runtime;
  // The same packages in the same order as the desktop game (content/modules.h).
  pitlane::content::install_modules(runtime);
  // As in the desktop's scripted runs, links are only recorded (the game logs them); otherwise
  // the application opens them in a new tab.
  if (scripted) runtime.app().set_url_opener([](const std::string&) {});
  pitlane::content::register_scenes(runtime);
  runtime.load_scene_now(pitlane::content::first_scene());

  pitlane::app::WebFrontend::Options fo;
  fo.resolution_scale =
      static_cast<float>(std::clamp(runtime.app().settings().get_number("web.resolution_scale", 1.0), 0.25, 1.0));
  if (runtime.app().settings().has("web.flush_triangles")) {
    fo.flush_triangles =
        static_cast<int>(std::clamp(runtime.app().settings().get_number("web.flush_triangles", 0), 0.0, 1e6));
  }
  game->frontend = std::make_unique<pitlane::app::WebFrontend>(runtime, fo);
  std::string error;
  if (!game->frontend->open(error)) {
    tell_page_failed(error);
    return 1;
  }
  g_game = game.release();  // lives as long as the page
  if (scripted) {
    g_game->runner = std::make_unique<pitlane::app::ScriptRunner>(runtime, options.frame_dt, std::cerr);
    // Keys and touches reach the runtime as their events come; a gamepad has to be asked.
    g_game->runner->set_frame_observer([] { g_game->frontend->read_gamepad(); });
    g_game->runner->begin(g_game->script.script);
    if (with_sound) g_game->frontend->enable_sound();
    emscripten_set_main_loop_arg(&script_frame, g_game, 0, false);
  } else {
    g_game->frontend->enable_sound();
    emscripten_set_main_loop_arg(&play_frame, g_game, 0, false);
  }
  return 0;
}
