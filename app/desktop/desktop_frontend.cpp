#include "app/desktop/desktop_frontend.h"

// libepoxy first: SDL must not bring in a GL header of its own.
#include <epoxy/gl.h>

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/audio_mixer.h"
#include "app/desktop/font_atlas.h"
#include "app/desktop/frame_stats.h"
#include "app/desktop/gl_device.h"
#include "app/desktop/png_writer.h"
#include "app/desktop/ui_painter.h"
#include "app/desktop/world_painter.h"
#include "platform/engine/input.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scheduler.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

namespace pitlane::app {

namespace {

constexpr float kMaxFrameSeconds = 0.1f;
constexpr double kBenchFrameSeconds = 1.0 / 60.0;
constexpr int kBenchWarmUpFrames = 10;  // textures uploaded, caches filled: not what is measured

// Frames per second a frame may take at most, from the settings; 0 or less: no cap. Menus and
// the pause screen change little from frame to frame, so they are drawn less often to spare a
// phone's battery; a race gets the full rate.
double frame_cap_seconds(Runtime& runtime) {
  const Settings& settings = runtime.app().settings();
  const bool racing = runtime.time_scale() > 0 && runtime.find_object_of_type<Camera>() != nullptr;
  const double fps = racing ? settings.get_number("display.max_fps", 60) : settings.get_number("display.menu_fps", 30);
  return fps > 0 && std::isfinite(fps) ? 1.0 / fps : 0.0;
}

// Seconds after the start of the frame just stepped that the next one starts, for a frame cap
// of `cap` seconds. A wait or invoke coming due before the cap's next frame (the splash's end,
// a countdown's tick) gets a frame at its time instead of up to a whole capped frame late, but
// no sooner than half the cap, so waits due every few milliseconds cannot run the menus at
// more than twice their rate.
double next_frame_after(Runtime& runtime, double cap) {
  const float scale = runtime.time_scale();
  if (cap <= 0 || !(scale > 0)) return cap;
  const Scheduler& scheduler = runtime.scheduler();
  // A millisecond past the due time: a frame a hair early would leave the wait for the next.
  const double due = (scheduler.next_due() - scheduler.now()) / static_cast<double>(scale) + 0.001;
  return due < cap ? std::max(due, cap / 2) : cap;
}

std::optional<KeyCode> key_of(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
  switch (sym) {
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // a phone's back button is Escape to the game
      return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    default:
      return std::nullopt;
  }
}

}  // namespace

struct DesktopFrontend::Impl {
  explicit Impl(Runtime* r) : runtime(r) {}
  ~Impl() { close(); }

  Runtime* runtime;                         // null until attached
  std::vector<std::string> early_warnings;  // said while opening without a runtime
  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  FontAtlas font;
  std::unique_ptr<GlDevice> device;
  std::unique_ptr<AudioMixer> audio;
  // The mixer whose device is being opened on another thread, and the opening's outcome (empty
  // when it worked). Only the opening thread touches it until the future is ready.
  std::unique_ptr<AudioMixer> opening_audio;
  std::future<std::string> audio_opened;
  std::unique_ptr<WorldPainter> world;
  std::unique_ptr<UiPainter> ui;
  std::vector<ScreenRect> cover;  // the UI's opaque pixels, found each frame before the world is drawn
  bool closed = false;
  bool vsync = false;
  bool gl_error_logged = false;
  bool interactive = false;  // inside run_interactive
  bool world_prepared = false;
  SDL_GameController* pad = nullptr;
  float pad_stick_x = 0, pad_stick_y = 0, pad_throttle = 0, pad_reverse = 0;
  const void* pressed_button = nullptr;  // the button under the mouse when it went down
  std::vector<KeyCode> held;             // released on focus loss, so no key sticks down
  std::string error;

  void close() {
    if (pad != nullptr) {
      SDL_GameControllerClose(pad);
      pad = nullptr;
    }
    if (audio_opened.valid()) audio_opened.wait();  // SDL must not go while a device opens
    opening_audio.reset();
    audio.reset();  // before SDL goes: its device thread reads our voices
    ui.reset();
    world.reset();
    if (context != nullptr) {
      SDL_GL_MakeCurrent(window, context);
      device.reset();
      SDL_GL_DeleteContext(context);
      context = nullptr;
    }
    if (window != nullptr) {
      SDL_DestroyWindow(window);
      window = nullptr;
    }
    if (video_started) {
      // All of SDL, not just video: SDL_Quit also lets go of its D-Bus connection.
      SDL_Quit();
      video_started = false;
    }
  }

  void drawable_size(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
  }

  // Window coordinates (top-left origin, points) to screen pixels (bottom-left origin).
  Vec2 to_screen(int x, int y) const {
    int ww = 1;
    int wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    int dw = 1;
    int dh = 1;
    drawable_size(dw, dh);
    const float px = (static_cast<float>(x) + 0.5f) * static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
    const float py = (static_cast<float>(y) + 0.5f) * static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
    return {px, static_cast<float>(dh) - py};
  }

  void press(KeyCode k) {
    runtime->input().press(k);
    if (std::find(held.begin(), held.end(), k) == held.end()) held.push_back(k);
  }
  void release(KeyCode k) {
    runtime->input().release(k);
    held.erase(std::remove(held.begin(), held.end(), k), held.end());
  }

  void handle(const SDL_Event& e) {
    Input& input = runtime->input();
    switch (e.type) {
      case SDL_QUIT:
        // Closing the window ends the game the way its own Quit does, so a scripted run stops
        // stepping too. (SIGINT and SIGTERM reach the game's own handlers, not this event.)
        closed = true;
        runtime->app().quit();
        (void)runtime->store().save();
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) {
          // The window's own key, not the game's: full screen on the desktop and back.
          const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          break;
        }
        if (e.key.repeat == 0) {
          if (auto k = key_of(e.key.keysym.sym)) press(*k);
        }
        break;
      case SDL_KEYUP:
        if (auto k = key_of(e.key.keysym.sym)) release(*k);
        break;
      case SDL_MOUSEMOTION: {
        const Vec2 p = to_screen(e.motion.x, e.motion.y);
        input.set_pointer_position({p.x, p.y, 0});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          const Vec2 p = to_screen(e.button.x, e.button.y);
          input.set_pointer_position({p.x, p.y, 0});
          press(KeyCode::Mouse0);
          sync_screen_size();
          pressed_button = runtime->module<UiSystem>().button_at(p);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          const Vec2 p = to_screen(e.button.x, e.button.y);
          input.set_pointer_position({p.x, p.y, 0});
          release(KeyCode::Mouse0);
          sync_screen_size();
          // A click is a press and a release on the same button, so sliding off cancels it.
          // The pointer from the press is only compared, never followed: that button may be gone.
          UiSystem& ui_system = runtime->module<UiSystem>();
          if (pressed_button != nullptr && ui_system.button_at(p) == pressed_button) ui_system.click(p);
          pressed_button = nullptr;
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (pad == nullptr) pad = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which) {
          SDL_GameControllerClose(pad);
          pad = nullptr;
          pad_stick_x = pad_stick_y = pad_throttle = pad_reverse = 0;
          publish_pad();
        }
        break;
      case SDL_CONTROLLERAXISMOTION: {
        const float v = pad_value(e.caxis.value);
        switch (e.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
            pad_stick_x = v;
            break;
          case SDL_CONTROLLER_AXIS_LEFTY:
            pad_stick_y = -v;  // stick up is negative in SDL, forward to the game
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            pad_throttle = v;
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            pad_reverse = v;
            break;
          default:
            break;
        }
        publish_pad();
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        // A brakes like Space; Start and Back act as Escape (pause, back).
        std::optional<KeyCode> k;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) k = KeyCode::Space;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START || e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
          k = KeyCode::Escape;
        }
        if (k) {
          if (e.type == SDL_CONTROLLERBUTTONDOWN) {
            press(*k);
          } else {
            release(*k);
          }
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          const std::vector<KeyCode> keys = held;
          for (KeyCode k : keys) release(k);
          // A phone may kill a game it has sent to the background without a word.
          (void)runtime->store().save();
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          closed = true;
          runtime->app().quit();
          (void)runtime->store().save();
        }
        break;
      default:
        break;
    }
  }

  // Finding a sound device (or finding there is none) can take longer than drawing the first
  // frame, and longer again than a frame: it runs on a thread of its own while the game plays
  // on, and the sound joins in when the device is ready.
  void start_opening_audio() {
    if (audio || audio_opened.valid()) return;
    opening_audio = std::make_unique<AudioMixer>();
    audio_opened = std::async(std::launch::async, [mixer = opening_audio.get()] {
      std::string error;
      return mixer->open(error) ? std::string() : error;
    });
  }

  void adopt_audio_when_open() {
    if (!audio_opened.valid() || audio_opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    if (const std::string error = audio_opened.get(); error.empty()) {
      audio = std::move(opening_audio);
    } else {
      runtime->log().info("frontend: " + error + "; playing without sound");
      opening_audio.reset();
    }
  }

  static float pad_value(Sint16 raw) {
    constexpr float kDeadZone = 0.15f;  // sticks rest a little off centre
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::abs(v) < kDeadZone) return 0;
    return (v - std::copysign(kDeadZone, v)) / (1 - kDeadZone);
  }

  // The stick steers; the stick or the triggers drive.
  void publish_pad() {
    Input& input = runtime->input();
    input.set_axis("Horizontal", pad_stick_x);
    input.set_axis("Vertical", std::clamp(pad_stick_y + pad_throttle - pad_reverse, -1.0f, 1.0f));
  }

  // After a frame is on screen. The first frame (the splash) draws no world, so the world's
  // shader is compiled after it rather than before, while the splash is showing.
  void after_swap() {
    if (world_prepared) return;
    world_prepared = true;
    if (std::string gl_error; !device->prepare_world(gl_error))
      warn("frontend: " + gl_error + "; the world is not drawn");
  }

  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) handle(e);
  }

  void warn(std::string line) {
    if (runtime != nullptr) {
      runtime->log().warning(line);
    } else {
      early_warnings.push_back(std::move(line));
    }
  }

  void sync_screen_size() {
    int w = 1;
    int h = 1;
    drawable_size(w, h);
    runtime->module<UiSystem>().set_screen_size(static_cast<float>(w), static_cast<float>(h));
  }

  void draw() {
    int w = 1;
    int h = 1;
    drawable_size(w, h);
    sync_screen_size();
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    // The world painter clears the screen (once: its first view may do it).
    // Hover feedback only for a person at the mouse: in scripted runs and screenshots the
    // pointer is wherever the display server left it.
    if (interactive && SDL_GetMouseFocus() == window) {
      int mx = 0;
      int my = 0;
      const Uint32 buttons = SDL_GetMouseState(&mx, &my);
      ui->set_pointer(to_screen(mx, my), (buttons & SDL_BUTTON_LMASK) != 0);
    } else {
      ui->clear_pointer();
    }
    ui->opaque_cover(*runtime, w, h, cover);
    world->set_cover(cover);
    world->paint(*runtime, w, h);
    ui->paint(*runtime, w, h);
    device->collect_garbage();
    if (audio) audio->sync(*runtime);
    if (const GLenum e = glGetError(); e != GL_NO_ERROR && !gl_error_logged) {
      // Once: a broken draw repeats every frame and would flood the log.
      runtime->log().warning("frontend: GL error " + std::to_string(e) + " while drawing");
      gl_error_logged = true;
    }
  }
};

bool DesktopFrontend::display_available() {
  // A window is already open: asking again must not shut SDL down under it.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  const bool asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const bool has_server = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!asked && !has_server) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool ok = SDL_GetNumVideoDisplays() > 0;
  // A usable display is kept open for the window that follows: connecting to the display
  // server again would cost the start-up as much once more. SDL_Quit at close ends it.
  if (!ok) SDL_Quit();
  return ok;
}

DesktopFrontend::DesktopFrontend() : impl_(std::make_unique<Impl>(nullptr)) {}

DesktopFrontend::DesktopFrontend(Runtime& runtime) : impl_(std::make_unique<Impl>(&runtime)) {}

DesktopFrontend::~DesktopFrontend() = default;

const std::string& DesktopFrontend::last_error() const { return impl_->error; }

bool DesktopFrontend::open(int width, int height, std::string& error) {
  Impl& s = *impl_;
  if (s.window != nullptr) return true;
  auto fail = [&](std::string why) {
    error = std::move(why);
    s.error = error;
    s.close();
    return false;
  };
  // The font is baked on another thread while SDL and the GL driver start, which takes longer;
  // the bake touches nothing but the atlas, and is joined before anything reads it.
  std::string font_error;
  std::future<bool> font_loaded = std::async(
      std::launch::async, [&s, &font_error] { return s.font.load(FontAtlas::default_font_path(), font_error); });
  auto fail_after_font = [&](std::string why) {
    font_loaded.wait();
    return fail(std::move(why));
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return fail_after_font(std::string("cannot start video: ") + SDL_GetError());
  }
  s.video_started = true;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  s.window =
      SDL_CreateWindow("Pitlane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(width, 64),
                       std::max(height, 64), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (s.window == nullptr) return fail_after_font(std::string("cannot open a window: ") + SDL_GetError());
  s.context = SDL_GL_CreateContext(s.window);
  if (s.context == nullptr) {
    return fail_after_font(std::string("cannot create a GL 3.3 core context: ") + SDL_GetError());
  }
  if (SDL_GL_MakeCurrent(s.window, s.context) != 0)
    return fail_after_font(std::string("cannot use the GL context: ") + SDL_GetError());
  if (epoxy_gl_version() < 33) return fail_after_font("OpenGL 3.3 is not available");
  s.vsync = SDL_GL_SetSwapInterval(1) == 0;

  if (!font_loaded.get()) {
    // Still playable without labels; say why they are missing.
    s.warn("frontend: " + font_error + " (install fonts-dejavu-core); text is not drawn");
  }
  s.device = std::make_unique<GlDevice>();
  std::string gl_error;
  if (!s.device->init(&s.font, gl_error)) return fail(gl_error);
  s.world = std::make_unique<WorldPainter>(*s.device);
  s.ui = std::make_unique<UiPainter>(*s.device, s.font);
  s.ui->set_element_hook(WorldPainter::kMinimapSlot, [&s](int x, int y, int w, int h) {
    int screen_w = 1;
    int screen_h = 1;
    s.drawable_size(screen_w, screen_h);
    s.world->paint_minimap(*s.runtime, x, y, w, h, screen_w, screen_h);
  });
  s.closed = false;
  if (s.runtime != nullptr) s.sync_screen_size();
  return true;
}

void DesktopFrontend::attach(Runtime& runtime) {
  Impl& s = *impl_;
  assert(s.runtime == nullptr && "a front end gets its runtime once");
  s.runtime = &runtime;
  for (const std::string& line : s.early_warnings) runtime.log().warning(line);
  s.early_warnings.clear();
  if (s.window != nullptr) s.sync_screen_size();
}

int DesktopFrontend::run_interactive() {
  Impl& s = *impl_;
  if (s.window == nullptr || s.runtime == nullptr) return 1;
  s.interactive = true;
  // Sound and gamepads only for a person playing: scripted runs stay silent (and keep stderr
  // free of the sound driver's complaints on machines without a sound card) and are driven by
  // their script alone. Both start once the first frame is on screen: the sound device opens on
  // a thread of its own, and the gamepad scan, done here, walks the input devices. Pads found
  // then arrive as device-added events like pads plugged in later.
  bool first_frame = true;
  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  while (true) {
    s.pump();
    if (s.closed || s.runtime->app().quit_requested()) break;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double elapsed = static_cast<double>(now - last) / frequency;
    last = now;
    s.runtime->frame(std::min(static_cast<float>(elapsed), kMaxFrameSeconds));
    if (s.runtime->app().quit_requested()) break;
    s.adopt_audio_when_open();
    s.draw();
    SDL_GL_SwapWindow(s.window);
    s.after_swap();
    if (first_frame) {
      first_frame = false;
      s.start_opening_audio();
      // Gamepads are a bonus: play on with the keyboard when they cannot be used.
      if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        s.runtime->log().warning(std::string("frontend: no gamepad support: ") + SDL_GetError());
      }
    }
    // The cap holds with or without vsync: vsync alone would run menus at the display's rate.
    const double next = next_frame_after(*s.runtime, frame_cap_seconds(*s.runtime));
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
    if (spent < next) SDL_Delay(static_cast<Uint32>(std::ceil((next - spent) * 1000.0)));
  }
  s.interactive = false;
  return 0;
}

int DesktopFrontend::run_bench(int frames, std::ostream& out) {
  Impl& s = *impl_;
  if (s.window == nullptr || s.runtime == nullptr) return 1;
  (void)SDL_GL_SetSwapInterval(0);
  const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(std::max(frames, 0)));
  for (int i = -kBenchWarmUpFrames; i < frames; ++i) {
    s.pump();
    if (s.closed) break;
    const Uint64 start = SDL_GetPerformanceCounter();
    s.runtime->frame(static_cast<float>(kBenchFrameSeconds));
    s.draw();
    SDL_GL_SwapWindow(s.window);
    // Done means drawn: a software driver may still be rasterising when the swap returns.
    glFinish();
    if (i < 0) s.device->clear_counters();  // the warm-up frames are not counted
    if (i >= 0) times.push_back(static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency);
  }
  if (s.vsync) (void)SDL_GL_SetSwapInterval(1);
  const int counted = static_cast<int>(times.size());
  out << summarize_frames(std::move(times)).line() << "\n";
  out << s.device->counters().line(counted) << "\n";
  return 0;
}

bool DesktopFrontend::present() {
  Impl& s = *impl_;
  if (s.window == nullptr || s.runtime == nullptr) return false;
  s.pump();
  if (s.closed) return false;
  s.draw();
  SDL_GL_SwapWindow(s.window);
  s.after_swap();
  return true;
}

bool DesktopFrontend::save_screenshot(const std::filesystem::path& png) {
  Impl& s = *impl_;
  if (s.window == nullptr) {
    s.error = "no window is open";
    return false;
  }
  if (s.runtime == nullptr) {
    s.error = "there is no game to draw";
    return false;
  }
  s.draw();
  int w = 1;
  int h = 1;
  s.drawable_size(w, h);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL reads bottom row first; the file wants the top row first, and an opaque picture.
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> rows(pixels.size());
  for (int y = 0; y < h; ++y) {
    std::copy_n(pixels.data() + static_cast<std::size_t>(h - 1 - y) * stride, stride,
                rows.data() + static_cast<std::size_t>(y) * stride);
  }
  for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  SDL_GL_SwapWindow(s.window);
  return write_png(png, w, h, rows, s.error);
}

}  // namespace pitlane::app
