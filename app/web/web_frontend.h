#pragma once
// WebFrontend: the page a person plays in. It draws into a WebGL 2 canvas that fills the page
// (sized by the device pixel ratio times a resolution scale, for weak phones), turns keyboard,
// mouse, touch and Gamepad API input into the runtime's input and UI clicks, draws the world,
// the UI and the advert overlays with the desktop build's renderer, and keeps the page's side of
// a phone game: going to the background presses pause in a level being driven and commits the
// store, and every commit is flushed to the browser's storage.
//
// The browser calls back between frames, so the front end never loops: the page's animation
// frame calls tick(). The runtime must outlive the front end.

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/math.h"

namespace pitlane {
class Runtime;
}

namespace pitlane::app {

class WebFrontend {
 public:
  struct Options {
    const char* canvas = "#canvas";  // CSS selector of the canvas
    float resolution_scale = 1;      // drawing-buffer pixels per device pixel (0.25..1)
    // Triangles handed to WebGL between two flushes (0: only the frame's end flushes); none:
    // as suits the browser's renderer (software WebGL rasterises what was flushed while the
    // rest of the frame is drawn; a GPU is left alone).
    std::optional<int> flush_triangles;
  };

  WebFrontend(Runtime& runtime, Options options);
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;
  ~WebFrontend();

  // Creates the WebGL 2 context, the renderer and the input handlers. False with a reason when
  // the browser has no WebGL 2 (the page then says so).
  [[nodiscard]] bool open(std::string& error);

  // Plays the game's sound (not in scripted runs, as on the desktop, unless the page asks for
  // it). Without audio the game plays on silently, and the log says why.
  void enable_sound();

  // One frame with `elapsed` seconds of real time: input, a runtime frame, drawing. A stall
  // (a tab in the background) counts as at most 0.1 s, so the car is not flung.
  void tick(double elapsed);

  // Draws the current state and plays its sound without stepping the runtime (scripted runs
  // step it themselves).
  void present();

  // Draws the current state again, and nothing else, for a page that reads the canvas: read in
  // the same task, the picture is there whether or not the browser keeps a frame it has shown.
  void redraw();

  // Samples the first gamepad (Gamepad API) into the runtime's input. tick() does it before each
  // frame; a scripted run, which steps frames itself, calls it between them.
  void read_gamepad();

  // A point of the drawing buffer (pixels, origin bottom-left) in CSS pixels from the canvas's
  // top-left corner, where the page's pointer and touch events say they are.
  [[nodiscard]] Vec2 to_css(Vec2 screen) const;

  // The device's tilt to the right in degrees, from the page's orientation events (the gyro
  // steering style); nullopt when the device has no sensor or the player did not allow it.
  void set_tilt(std::optional<float> degrees);

  // The page went to the background (or came back): pause a level being driven, let go of held
  // keys and commit the store.
  void set_hidden(bool hidden);

  // The frame benchmark's counts: what the frames drawn since the last clear handed to WebGL,
  // as the desktop's benchmark prints it, and the flushes among them.
  void clear_draw_counts();
  [[nodiscard]] std::string draw_counts(int frames) const;

  // Commits pending store writes and asks the page to flush the browser storage when the store
  // committed anything since the last call.
  void flush_store();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pitlane::app
