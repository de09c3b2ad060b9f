#include "app/web/web_frontend.h"

#include <emscripten/em_asm.h>
#include <emscripten/html5.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/desktop/flush_pacer.h"
#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_api.h"
#include "app/desktop/gl_device.h"
#include "app/desktop/ui_painter.h"
#include "app/desktop/world_painter.h"
#include "app/web/web_audio.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/runtime.h"
#include "platform/engine/store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"

namespace pitlane::app {

namespace {

constexpr double kMaxFrameSeconds = 0.1;
// glGetError waits for the GPU process to run every command sent before it: asked each frame,
// it turns the browser's pipelined drawing into a stall per frame (with software WebGL the
// frame rate halves). Asked on the first frame and then now and then, it still catches a
// renderer that draws nothing.
constexpr long kErrorCheckEvery = 1024;

// KeyboardEvent.code (the key's place, whatever the layout) to the game's keys.
std::optional<KeyCode> key_of(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code[5] - '0'));
  }
  struct Named {
    std::string_view code;
    KeyCode key;
  };
  static constexpr Named kNamed[] = {
      {"ArrowUp", KeyCode::UpArrow},     {"ArrowDown", KeyCode::DownArrow},
      {"ArrowLeft", KeyCode::LeftArrow}, {"ArrowRight", KeyCode::RightArrow},
      {"Space", KeyCode::Space},         {"Escape", KeyCode::Escape},
      {"Enter", KeyCode::Return},        {"NumpadEnter", KeyCode::Return},
      {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
      {"ShiftLeft", KeyCode::LeftShift},
  };
  for (const Named& n : kNamed) {
    if (n.code == code) return n.key;
  }
  return std::nullopt;
}

// The renderer behind the current WebGL context as the browser names it unmasked ("ANGLE
// (Mesa, llvmpipe ...)"), or its masked name where the browser keeps that to itself.
std::string webgl_renderer() {
  char name[256] = {};
  EM_ASM(
      {
        const ext = GLctx.getExtension('WEBGL_debug_renderer_info');
        const text = String(GLctx.getParameter(ext ? ext.UNMASKED_RENDERER_WEBGL : GLctx.RENDERER) || "");
        stringToUTF8(text, $0, $1);
      },
      name, sizeof name);
  return name;
}

float stick(double raw) {
  constexpr float kDeadZone = 0.15f;  // sticks rest a little off centre
  const float v = std::clamp(static_cast<float>(raw), -1.0f, 1.0f);
  if (std::abs(v) < kDeadZone) return 0;
  return (v - std::copysign(kDeadZone, v)) / (1 - kDeadZone);
}

}  // namespace

struct WebFrontend::Impl {
  Impl(Runtime& r, Options o) : runtime(&r), options(o) {}
  ~Impl() {
    const char* target = options.canvas;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, false, nullptr);
    emscripten_set_mouseup_callback(target, nullptr, false, nullptr);
    emscripten_set_mousemove_callback(target, nullptr, false, nullptr);
    emscripten_set_touchstart_callback(target, nullptr, false, nullptr);
    emscripten_set_touchend_callback(target, nullptr, false, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, false, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, false, nullptr);
    audio.reset();
    ui.reset();
    world.reset();
    device.reset();
    if (context != 0) emscripten_webgl_destroy_context(context);
  }

  Runtime* runtime;
  Options options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  FontAtlas font;
  std::unique_ptr<GlDevice> device;
  std::unique_ptr<WorldPainter> world;
  std::unique_ptr<UiPainter> ui;
  std::vector<ScreenRect> cover;  // the UI's opaque pixels, found each frame before the world is drawn
  std::unique_ptr<WebAudio> audio;
  int width = 1;
  int height = 1;
  const void* pressed_button = nullptr;  // the button under the pointer when it went down
  long touch_id = -1;                    // the touch that acts as the pointer
  std::vector<KeyCode> held;             // let go when the page is hidden, so no key sticks
  bool gl_error_logged = false;
  long frames_drawn = 0;
  std::size_t flushed_saves = 0;
  // The device's flushes and switches of render target before the counts were cleared.
  std::uint64_t counted_flushes = 0;
  std::uint64_t counted_switches = 0;

  // CSS pixels inside the canvas (top-left origin) to drawing-buffer pixels (bottom-left).
  Vec2 to_screen(double css_x, double css_y) const {
    double css_w = 1;
    double css_h = 1;
    emscripten_get_element_css_size(options.canvas, &css_w, &css_h);
    const double sx = static_cast<double>(width) / std::max(css_w, 1.0);
    const double sy = static_cast<double>(height) / std::max(css_h, 1.0);
    return {static_cast<float>(css_x * sx), static_cast<float>(static_cast<double>(height) - css_y * sy)};
  }

  void press(KeyCode k) {
    runtime->input().press(k);
    if (std::find(held.begin(), held.end(), k) == held.end()) held.push_back(k);
  }
  void release(KeyCode k) {
    runtime->input().release(k);
    held.erase(std::remove(held.begin(), held.end(), k), held.end());
  }
  void release_all() {
    const std::vector<KeyCode> keys = held;
    for (KeyCode k : keys) release(k);
  }

  void pointer_down(Vec2 p) {
    runtime->input().set_pointer_position({p.x, p.y, 0});
    press(KeyCode::Mouse0);
    sync_screen_size();
    pressed_button = runtime->service<UiSystem>().button_at(p);
  }
  void pointer_move(Vec2 p) { runtime->input().set_pointer_position({p.x, p.y, 0}); }
  void pointer_up(Vec2 p) {
    runtime->input().set_pointer_position({p.x, p.y, 0});
    release(KeyCode::Mouse0);
    sync_screen_size();
    // A click is a press and a release on the same button, so sliding off cancels it.
    UiSystem& ui_system = runtime->service<UiSystem>();
    if (pressed_button != nullptr && ui_system.button_at(p) == pressed_button) ui_system.click(p);
    pressed_button = nullptr;
  }

  static EM_BOOL on_key_down(int /*type*/, const EmscriptenKeyboardEvent* e, void* user) {
    const std::optional<KeyCode> k = key_of(e->code);
    if (!k) return EM_FALSE;  // the browser's own keys (reload, zoom, ...) keep working
    if (!e->repeat) static_cast<Impl*>(user)->press(*k);
    return EM_TRUE;  // arrows and Space must not scroll the page
  }
  static EM_BOOL on_key_up(int /*type*/, const EmscriptenKeyboardEvent* e, void* user) {
    const std::optional<KeyCode> k = key_of(e->code);
    if (!k) return EM_FALSE;
    static_cast<Impl*>(user)->release(*k);
    return EM_TRUE;
  }

  static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<Impl*>(user);
    const Vec2 p = self->to_screen(e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      self->pointer_move(p);
    } else if (e->button == 0) {
      if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) self->pointer_down(p);
      if (type == EMSCRIPTEN_EVENT_MOUSEUP) self->pointer_up(p);
    }
    return EM_TRUE;
  }

  // Every finger goes to the input layer (the on-screen driving controls read them all); the
  // first finger down is also the pointer that presses the menus' buttons, as a click does.
  static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* self = static_cast<Impl*>(user);
    Input& input = self->runtime->input();
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (t.isChanged == 0) continue;
      const Vec2 p = self->to_screen(t.targetX, t.targetY);
      const int id = static_cast<int>(t.identifier);
      const bool lifted = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
      if (lifted) {
        input.end_touch(id);
      } else {
        input.set_touch(id, p);
      }
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART && self->touch_id < 0) {
        self->touch_id = t.identifier;
        self->finger_down(p);
      } else if (t.identifier == self->touch_id) {
        if (!lifted) {
          input.set_pointer_position({p.x, p.y, 0});
        } else {
          if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) self->pressed_button = nullptr;
          self->finger_up(p);
          self->touch_id = -1;
        }
      }
    }
    return EM_TRUE;  // no emulated mouse events, no scrolling or zooming of the page
  }

  // A finger presses buttons like the mouse but is no mouse: the input layer has it as a touch,
  // so it must not be counted again as the mouse's finger.
  void finger_down(Vec2 p) {
    runtime->input().set_pointer_position({p.x, p.y, 0});
    sync_screen_size();
    pressed_button = runtime->service<UiSystem>().button_at(p);
  }
  void finger_up(Vec2 p) {
    runtime->input().set_pointer_position({p.x, p.y, 0});
    sync_screen_size();
    UiSystem& ui_system = runtime->service<UiSystem>();
    if (pressed_button != nullptr && ui_system.button_at(p) == pressed_button) ui_system.click(p);
    pressed_button = nullptr;
  }

  // Gamepad API: the first pad's left stick steers and drives, its triggers drive; A brakes
  // like Space; Start and Back act as Escape.
  void poll_gamepad() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    EmscriptenGamepadEvent pad{};
    if (emscripten_get_num_gamepads() < 1 || emscripten_get_gamepad_status(0, &pad) != EMSCRIPTEN_RESULT_SUCCESS ||
        pad.connected == 0) {
      return;
    }
    Input& input = runtime->input();
    const float x = pad.numAxes > 0 ? stick(pad.axis[0]) : 0;
    const float y = pad.numAxes > 1 ? -stick(pad.axis[1]) : 0;  // stick up is negative
    const auto analog = [&](int b) { return b < pad.numButtons ? static_cast<float>(pad.analogButton[b]) : 0.0f; };
    const auto digital = [&](int b) { return b < pad.numButtons && pad.digitalButton[b] != 0; };
    input.set_axis("Horizontal", x);
    input.set_axis("Vertical", std::clamp(y + analog(7) - analog(6), -1.0f, 1.0f));
    const std::pair<bool, KeyCode> buttons[] = {{digital(0), KeyCode::Space},
                                                {digital(8) || digital(9), KeyCode::Escape}};
    for (const auto& [down, key] : buttons) {
      const bool was = std::find(held.begin(), held.end(), key) != held.end();
      if (down && !was) press(key);
      if (!down && was) release(key);
    }
  }

  // The drawing buffer follows the canvas's CSS size times the device pixel ratio and the
  // resolution scale.
  void resize() {
    double css_w = 1;
    double css_h = 1;
    emscripten_get_element_css_size(options.canvas, &css_w, &css_h);
    const double ratio = emscripten_get_device_pixel_ratio() * static_cast<double>(options.resolution_scale);
    const int w = std::max(1, static_cast<int>(std::lround(css_w * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(css_h * ratio)));
    if (w != width || h != height) {
      emscripten_set_canvas_element_size(options.canvas, w, h);
      width = w;
      height = h;
    }
    sync_screen_size();
  }

  void sync_screen_size() {
    runtime->service<UiSystem>().set_screen_size(static_cast<float>(width), static_cast<float>(height));
  }

  void draw() {
    resize();
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    // The world painter clears the screen (once: its first view may do it).
    ui->clear_pointer();
    ui->opaque_cover(*runtime, width, height, cover);
    world->set_cover(cover);
    world->paint(*runtime, width, height);
    ui->paint(*runtime, width, height);
    device->collect_garbage();
    if (frames_drawn++ % kErrorCheckEvery != 0 || gl_error_logged) return;
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
      runtime->log().warning("frontend: WebGL error " + std::to_string(e) + " while drawing");
      gl_error_logged = true;
    }
  }

  // The II button of a level being driven, when it can be pressed.
  Button* pause_button() const {
    for (GameObject* o : runtime->all_objects()) {
      if (!o->active_in_hierarchy()) continue;
      for (Button* b : o->get_components<Button>()) {
        const auto& labels = b->bindings();
        const bool pause = std::any_of(labels.begin(), labels.end(),
                                       [](const std::string& l) { return l == "btn_pause" || l == "btn_pause()"; });
        if (pause && b->can_press()) return b;
      }
    }
    return nullptr;
  }

  void flush() {
    Store& store = runtime->store();
    if (store.has_pending()) (void)store.save();
    if (store.save_count() == flushed_saves) return;
    flushed_saves = store.save_count();
    EM_ASM({
      if (Module.pitlaneFlush) Module.pitlaneFlush();
    });
  }
};

WebFrontend::WebFrontend(Runtime& runtime, Options options) : impl_(std::make_unique<Impl>(runtime, options)) {}

WebFrontend::~WebFrontend() = default;

bool WebFrontend::open(std::string& error) {
  Impl& s = *impl_;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.antialias = EM_FALSE;  // software WebGL on weak phones; the UI is drawn pixel-exact anyway
  // Kept: the browser copies the frame it shows, and the next frame draws into the same buffer.
  // Let go, the browser hands that buffer on and draws the next frame into a fresh one, which
  // under software WebGL made the race about 8% slower. The page need not rely on it: a page
  // that reads the canvas asks for a frame in the same task (redraw).
  attrs.preserveDrawingBuffer = EM_TRUE;
  s.context = emscripten_webgl_create_context(s.options.canvas, &attrs);
  if (s.context <= 0) {
    error = "this browser has no WebGL 2";
    return false;
  }
  emscripten_webgl_make_context_current(s.context);

  std::string font_error;
  if (!s.font.load(FontAtlas::default_font_path(), font_error)) {
    s.runtime->log().warning("frontend: " + font_error + "; text is not drawn");
  }
  s.device = std::make_unique<GlDevice>();
  if (!s.device->init(&s.font, error)) return false;
  const std::string renderer = webgl_renderer();
  const std::uint64_t flush_every = s.options.flush_triangles
                                        ? static_cast<std::uint64_t>(std::max(*s.options.flush_triangles, 0))
                                        : FlushPacer::every_for(renderer);
  s.device->set_flush_every(flush_every);
  s.runtime->log().info("frontend: WebGL renderer " + (renderer.empty() ? std::string("unknown") : renderer) +
                        (flush_every > 0 ? fmt::format("; flushing every {} triangles", flush_every) : std::string()));
  s.world = std::make_unique<WorldPainter>(*s.device);
  s.ui = std::make_unique<UiPainter>(*s.device, s.font);
  s.ui->set_element_hook(WorldPainter::kMinimapSlot, [&s](int x, int y, int w, int h) {
    s.world->paint_minimap(*s.runtime, x, y, w, h, s.width, s.height);
  });

  const char* target = s.options.canvas;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &s, false, &Impl::on_key_down);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &s, false, &Impl::on_key_up);
  emscripten_set_mousedown_callback(target, &s, false, &Impl::on_mouse);
  emscripten_set_mouseup_callback(target, &s, false, &Impl::on_mouse);
  emscripten_set_mousemove_callback(target, &s, false, &Impl::on_mouse);
  emscripten_set_touchstart_callback(target, &s, false, &Impl::on_touch);
  emscripten_set_touchend_callback(target, &s, false, &Impl::on_touch);
  emscripten_set_touchmove_callback(target, &s, false, &Impl::on_touch);
  emscripten_set_touchcancel_callback(target, &s, false, &Impl::on_touch);
  s.flushed_saves = s.runtime->store().save_count();
  s.resize();
  return true;
}

void WebFrontend::enable_sound() {
  Impl& s = *impl_;
  if (s.audio) return;
  s.audio = std::make_unique<WebAudio>();
  if (std::string why; !s.audio->open(why)) {
    s.runtime->log().info("frontend: " + why + "; playing without sound");
    s.audio.reset();
  }
}

void WebFrontend::tick(double elapsed) {
  Impl& s = *impl_;
  s.poll_gamepad();
  s.runtime->frame(static_cast<float>(std::min(std::max(elapsed, 0.0), kMaxFrameSeconds)));
  s.draw();
  if (s.audio) s.audio->update(*s.runtime);
  s.flush();
}

void WebFrontend::read_gamepad() { impl_->poll_gamepad(); }

void WebFrontend::present() {
  Impl& s = *impl_;
  s.draw();
  if (s.audio) s.audio->update(*s.runtime);
  s.flush();
}

void WebFrontend::redraw() { impl_->draw(); }

Vec2 WebFrontend::to_css(Vec2 screen) const {
  const Impl& s = *impl_;
  double css_w = 1;
  double css_h = 1;
  emscripten_get_element_css_size(s.options.canvas, &css_w, &css_h);
  const double sx = css_w / static_cast<double>(std::max(s.width, 1));
  const double sy = css_h / static_cast<double>(std::max(s.height, 1));
  return {static_cast<float>(static_cast<double>(screen.x) * sx),
          static_cast<float>((static_cast<double>(s.height) - static_cast<double>(screen.y)) * sy)};
}

void WebFrontend::set_tilt(std::optional<float> degrees) { impl_->runtime->input().set_tilt(degrees); }

void WebFrontend::set_hidden(bool hidden) {
  Impl& s = *impl_;
  if (!hidden) return;
  s.release_all();
  for (const Touch& t : std::vector<Touch>(s.runtime->input().touches())) s.runtime->input().end_touch(t.id);
  s.touch_id = -1;
  s.pressed_button = nullptr;
  if (Button* pause = s.pause_button()) {
    s.runtime->log().info("frontend: the page went to the background; pausing");
    pause->press();
  }
  s.flush();
}

void WebFrontend::flush_store() { impl_->flush(); }

void WebFrontend::clear_draw_counts() {
  impl_->device->clear_counters();
  impl_->counted_flushes = impl_->device->flushes();
  impl_->counted_switches = impl_->device->target_switches();
}

std::string WebFrontend::draw_counts(int frames) const {
  const Impl& s = *impl_;
  const auto per_frame = [&](std::uint64_t n) { return static_cast<double>(n) / std::max(frames, 1); };
  return s.device->counters().line(frames) +
         fmt::format("; {:.1f} switches of render target and {:.1f} flushes per frame",
                     per_frame(s.device->target_switches() - s.counted_switches),
                     per_frame(s.device->flushes() - s.counted_flushes));
}

}  // namespace pitlane::app
