// startup_probe: an LD_PRELOAD library for measuring cold start. It reports, on stderr, how
// long after STARTUP_PROBE_T0_NS (CLOCK_REALTIME nanoseconds, taken just before exec) each
// stage of a windowed start ended:
//   loaded       the program and its libraries are mapped and linked (before main)
//   video        SDL's video subsystem is up (connected to the display server)
//   window       the window exists (for a GL window: the GL driver is loaded)
//   context      the GL context exists
//   first_frame  the first SDL_GL_SwapWindow returned: the first frame is on screen
// Each stage is reported once, the first time. Used by cold_start.py; never linked into the
// game.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void report(const char* what) {
  const char* t0 = getenv("STARTUP_PROBE_T0_NS");
  if (t0 == NULL) return;
  fprintf(stderr, "startup_probe: %s %.1f ms\n", what, (double)(now_ns() - atoll(t0)) / 1e6);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

__attribute__((constructor)) static void on_load(void) { report("loaded"); }

// SDL's flag for the video subsystem (SDL_INIT_VIDEO); the probe does not include SDL.
#define PROBE_INIT_VIDEO 0x00000020u

static int video_reported = 0;

static void after_init(int rc, uint32_t flags) {
  if (rc == 0 && (flags & PROBE_INIT_VIDEO) != 0 && !video_reported) {
    video_reported = 1;
    report("video");
  }
}

typedef int (*init_fn)(uint32_t);

int SDL_Init(uint32_t flags) {
  static init_fn real = NULL;
  if (real == NULL) real = (init_fn)next("SDL_Init");
  const int rc = real(flags);
  after_init(rc, flags);
  return rc;
}

int SDL_InitSubSystem(uint32_t flags) {
  static init_fn real = NULL;
  if (real == NULL) real = (init_fn)next("SDL_InitSubSystem");
  const int rc = real(flags);
  after_init(rc, flags);
  return rc;
}

typedef void* (*create_window_fn)(const char*, int, int, int, int, uint32_t);

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
  static create_window_fn real = NULL;
  static int windows = 0;
  if (real == NULL) real = (create_window_fn)next("SDL_CreateWindow");
  void* window = real(title, x, y, w, h, flags);
  if (window != NULL && windows++ == 0) report("window");
  return window;
}

typedef void* (*create_context_fn)(void*);

void* SDL_GL_CreateContext(void* window) {
  static create_context_fn real = NULL;
  static int contexts = 0;
  if (real == NULL) real = (create_context_fn)next("SDL_GL_CreateContext");
  void* context = real(window);
  if (context != NULL && contexts++ == 0) report("context");
  return context;
}

typedef void (*swap_fn)(void*);

void SDL_GL_SwapWindow(void* window) {
  static swap_fn real = NULL;
  static int frames = 0;
  if (real == NULL) real = (swap_fn)next("SDL_GL_SwapWindow");
  real(window);
  if (frames++ == 0) report("first_frame");
}
