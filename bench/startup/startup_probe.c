// startup_probe: an LD_PRELOAD library for measuring cold start. It reports, on stderr, how
// long after STARTUP_PROBE_T0_NS (CLOCK_REALTIME nanoseconds, taken just before exec) the
// first SDL_GL_SwapWindow call returned: the first frame on screen. Used by cold_start.py;
// never linked into the game.
#define _GNU_SOURCE
#include <dlfcn.h>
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

typedef void (*swap_fn)(void*);

void SDL_GL_SwapWindow(void* window) {
  static swap_fn real = NULL;
  static int frames = 0;
  if (real == NULL) real = (swap_fn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (frames++ == 0) report("first_frame");
}
