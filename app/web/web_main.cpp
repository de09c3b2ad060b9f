// pitlane in the browser: the same game as the desktop executable, started by the page
// (index.html, page.js) once the browser storage is mounted at the data folder and the settings
// and any script are in the page's file system. The page passes the command line the desktop
// executable takes; a script is played a frame at a time inside the page's animation frames.

#include <emscripten.h>
#include <emscripten/em_asm.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_options.h"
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
  double last_time = 0;
};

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

// A scripted run sees the network as the headless runner does: game time stands still while a
// download is on its way, and the page keeps drawing meanwhile.
void script_frame(void* user) {
  auto* game = static_cast<Game*>(user);
  std::optional<int> status;
  auto& http = game->runtime->service<pitlane::HttpClient>();
  for (int i = 0; i < game->frames_per_draw && !status; ++i) {
    if (http.waiting_for_network()) break;
    status = game->runner->advance();
  }
  game->frontend->present();
  // Tests in the page wait for a given line before they act (a touch, a page hidden).
  EM_ASM({ Module.pitlaneScriptLine = $0; }, game->runner->line());
  if (status) {
    std::cerr.flush();
    game->frontend->flush_store();
    emscripten_cancel_main_loop();
    EM_ASM(
        {
          if (Module.pitlaneScriptDone) Module.pitlaneScriptDone($0);
        },
        *status);
  }
}

// Takes the page's own options out of the command line: "--frames-per-draw N" lets a scripted
// run step several game frames for each frame it draws.
int take_frames_per_draw(std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--frames-per-draw") continue;
    const int n = std::atoi(args[i + 1].c_str());
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return n >= 1 && n <= 1000 ? n : 1;
  }
  return 1;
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

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto game = std::make_unique<Game>();
  game->frames_per_draw = take_frames_per_draw(args);
  pitlane::app::ParsedOptions parsed = pitlane::app::parse_options(args);
  if (!parsed.error.empty()) {
    tell_page_failed(parsed.error);
    return 2;
  }
  const pitlane::app::AppOptions& options = parsed.options;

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
      EM_ASM({
        if (Module.pitlaneScriptDone) Module.pitlaneScriptDone(2);
      });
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
  game->frontend = std::make_unique<pitlane::app::WebFrontend>(runtime, fo);
  std::string error;
  if (!game->frontend->open(error)) {
    tell_page_failed(error);
    return 1;
  }
  g_game = game.release();  // lives as long as the page
  if (scripted) {
    g_game->runner = std::make_unique<pitlane::app::ScriptRunner>(runtime, options.frame_dt, std::cerr);
    g_game->runner->begin(g_game->script.script);
    emscripten_set_main_loop_arg(&script_frame, g_game, 0, false);
  } else {
    g_game->frontend->enable_sound();
    emscripten_set_main_loop_arg(&play_frame, g_game, 0, false);
  }
  return 0;
}
