// A game-like writer for the SIGKILL harness (store_kill_harness.sh): every frame writes twelve
// keys, all to the frame's number, through the runtime's store, runs the frame (whose end
// commits), and only then reports the number on stdout. Killed at any moment, the next start
// must find all twelve keys equal (one frame's commit is all or nothing) and at least the last
// reported number (nothing older than the frame in progress is lost).
//
// Usage: store_kill_probe DATA_DIR. Prints "start N" on stderr; exits 3 when the store it finds
// breaks either rule.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/engine/runtime.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_kill_probe DATA_DIR\n");
    return 2;
  }
  pitlane::RuntimeOptions o;
  o.data_dir = argv[1];
  pitlane::Runtime rt(o);
  pitlane::Store& store = rt.store();
  const std::int32_t start = store.get_int("frame", 0);
  for (int k = 0; k < 12; ++k) {
    const std::int32_t v = store.get_int("k" + std::to_string(k), 0);
    if (v != start) {
      std::fprintf(stderr, "torn frame: frame = %d but k%d = %d\n", start, k, v);
      return 3;
    }
  }
  std::fprintf(stderr, "start %d\n", start);
  for (std::int32_t n = start + 1;; ++n) {
    store.set_int("frame", n);
    for (int k = 0; k < 12; ++k) store.set_int("k" + std::to_string(k), n);
    rt.frame(1.0f / 60.0f);
    const std::string line = std::to_string(n) + "\n";
    if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
}
