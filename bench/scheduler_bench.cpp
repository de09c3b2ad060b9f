// The scheduler: a frame's cost while many waits are pending and none is due (must not grow
// with their number), and the cost per routine resumed.

#include <benchmark/benchmark.h>

#include "platform/engine/runtime.h"

namespace pitlane {
namespace {

// Carries no state; the benchmarks need a component only because routines are started through one.
struct Host : Component {};

RuntimeOptions memory_options() {
  RuntimeOptions o;
  o.memory_store = true;
  return o;
}

// A million simulated seconds is 60 million frames of 1/60 s, so no wait comes due during a run.
Routine wait_far() { co_await wait_seconds(1e6f); }

void BM_FrameWithPendingWaits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  Host& host = rt.create_object("Host").add_component<Host>();
  for (int i = 0; i < n; ++i) host.start_routine(wait_far());
  rt.frame(0);
  for (auto _ : state) rt.frame(1.0f / 60);
  // Read after the loop, so it shows how many waits were still pending once the timed frames had
  // run.
  state.counters["pending"] = static_cast<double>(rt.scheduler().pending_timed());
}
BENCHMARK(BM_FrameWithPendingWaits)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

// Never returns, and keeps the pointer across suspensions, so the counter must outlive the last
// frame that resumes it.
Routine tick(int* counter) {
  for (;;) {
    co_await wait_seconds(0.01f);
    ++*counter;
  }
}

// Every routine is due every frame: the frame's cost divided by the routines resumed.
void BM_ResumeTimedWait(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  Host& host = rt.create_object("Host").add_component<Host>();
  int resumed = 0;
  for (int i = 0; i < n; ++i) host.start_routine(tick(&resumed));
  rt.frame(0);
  // The step equals the wait in tick; change both together, or some frames would resume nothing.
  for (auto _ : state) rt.frame(0.01f);
  state.SetItemsProcessed(resumed);
  // Rate plus invert gives seconds per resumption: 1,000,000 resumptions in 0.05 s report 50 ns.
  state.counters["per_routine"] =
      benchmark::Counter(static_cast<double>(resumed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumeTimedWait)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

Routine every_frame(int* counter) {
  for (;;) {
    co_await next_frame();
    ++*counter;
  }
}

void BM_ResumeNextFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  Host& host = rt.create_object("Host").add_component<Host>();
  int resumed = 0;
  // These waits carry no duration, unlike those of tick, so the figure leaves out the cost of
  // timed waits.
  for (int i = 0; i < n; ++i) host.start_routine(every_frame(&resumed));
  rt.frame(0);
  for (auto _ : state) rt.frame(1.0f / 60);
  state.SetItemsProcessed(resumed);
  state.counters["per_routine"] =
      benchmark::Counter(static_cast<double>(resumed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumeNextFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pitlane

BENCHMARK_MAIN();
