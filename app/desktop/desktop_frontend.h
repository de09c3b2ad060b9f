#pragma once
// DesktopFrontend: the window a person plays in. It owns an SDL window with a GL 3.3 core
// context, turns keyboard and mouse events into the runtime's input and UI clicks, steps the
// runtime in real time and draws the world, the UI and the advert overlays every frame.
//
// The runtime must outlive the front end. One front end per process (SDL's video subsystem is
// process-wide). The window can be opened before the runtime exists (the game is set up on
// another thread meanwhile); the front end plays or draws only once it has one.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

namespace pitlane {
class Runtime;
}

namespace pitlane::app {

class DesktopFrontend {
 public:
  // Whether a window can be opened here: SDL's video subsystem starts and reports a display
  // (an X server, Wayland, or SDL_VIDEODRIVER=offscreen).
  static bool display_available();

  DesktopFrontend();
  explicit DesktopFrontend(Runtime& runtime);
  DesktopFrontend(const DesktopFrontend&) = delete;
  DesktopFrontend& operator=(const DesktopFrontend&) = delete;
  ~DesktopFrontend();

  // Opens the window (width x height pixels) and sets up GL, shaders and the font. Returns false
  // with a reason when any of it fails; the front end is then unusable.
  [[nodiscard]] bool open(int width, int height, std::string& error);

  // Gives a front end made without one its runtime (once); what opening had to say goes to the
  // runtime's log now.
  void attach(Runtime& runtime);

  // Plays until the window is closed or the game asks to quit: events to input, one runtime
  // frame with the real elapsed time (at most 0.1 s, so a stall does not fling the car), draw.
  // Sound plays here (not in scripted runs) when there is a sound device.
  // Returns the process exit status (0; 1 without a window or a runtime).
  int run_interactive();

  // The frame benchmark: vsync and the frame cap off, `frames` frames stepped (1/60 s each) and
  // drawn as fast as the GL driver allows, each timed from its start to the end of its swap.
  // Writes one summary line to `out`. Returns the process exit status (0, or 1 without a window
  // or a runtime).
  int run_bench(int frames, std::ostream& out);

  // Handles pending window events (a close sets quit) and draws the current state once. For
  // scripted windowed runs, after each frame the script steps. False once the window is closed
  // (or without a runtime).
  bool present();

  // Draws the current state and writes it as a PNG. False when nothing is open, there is no
  // runtime or the file cannot be written.
  [[nodiscard]] bool save_screenshot(const std::filesystem::path& png);

  // Why the last failed call failed.
  [[nodiscard]] const std::string& last_error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pitlane::app
