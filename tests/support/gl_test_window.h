#pragma once
// A small window with a current OpenGL 3.3 core context, for tests that draw through the real
// device and read the pixels back. Without a display it asks SDL for its offscreen driver.

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "app/desktop/desktop_frontend.h"

namespace pitlane::app {

class GlTestWindow {
 public:
  GlTestWindow() = default;
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;
  ~GlTestWindow() { close(); }

  // Whether a window can be opened here at all; a test skips when not.
  [[nodiscard]] static bool available() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    return DesktopFrontend::display_available();
  }

  // Opens the window and makes its context current: empty on success, else SDL's reason.
  [[nodiscard]] std::string open(const char* title, int width, int height) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (window_ == nullptr) return SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return SDL_GetError();
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return SDL_GetError();
    return {};
  }

  void close() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

}  // namespace pitlane::app
