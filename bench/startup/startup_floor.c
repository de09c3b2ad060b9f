// startup_floor: the least a windowed game can do before its first frame, for cold_start.py
// to measure beside the game in the same run. It starts SDL's video, opens a window and a GL
// 3.3 core context with the game's attributes, clears once and swaps: the time the display
// server and the GL driver take whatever the game does. The run ends when it is told to
// (SIGTERM) or after ten seconds.
#include <SDL.h>

#include <stdio.h>

typedef void (*clear_color_fn)(float, float, float, float);
typedef void (*clear_fn)(unsigned);

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("startup floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window != NULL ? SDL_GL_CreateContext(window) : NULL;
  if (context == NULL) {
    fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  clear_color_fn clear_color = (clear_color_fn)SDL_GL_GetProcAddress("glClearColor");
  clear_fn clear = (clear_fn)SDL_GL_GetProcAddress("glClear");
  if (clear_color == NULL || clear == NULL) {
    fprintf(stderr, "startup_floor: no glClear\n");
    SDL_Quit();
    return 1;
  }
  const unsigned kColorBufferBit = 0x4000;
  const unsigned kDepthBufferBit = 0x0100;
  const Uint32 end = SDL_GetTicks() + 10000;
  int quit = 0;
  while (!quit && !SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (e.type == SDL_QUIT) quit = 1;
    }
    clear_color(0.05f, 0.07f, 0.12f, 1);
    clear(kColorBufferBit | kDepthBufferBit);
    SDL_GL_SwapWindow(window);
    SDL_Delay(30);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
