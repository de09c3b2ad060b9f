// Frame cost of the engine: an idle gameplay-like frame (and whether it allocates), and the
// per-frame update dispatch against a plain loop of virtual calls over the same objects.
//
// Figures:
//   BM_IdleFrame/N              us per idle frame, allocs_per_frame (goal 0; every heap call counts)
//   BM_DispatchRatio/100000     dispatch_over_plain_loop (goal 1.5 or less), both timed in one run
//   BM_UpdateDispatch/N, BM_PlainVirtualLoop/N   the two sides on their own

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine/runtime.h"

namespace pitlane {
namespace {

// A component doing a little work each frame, as ambient behaviours do.
class Spinner : public Component {
 public:
  void update() override { angle_ += 90.0f * runtime().time().delta_time; }
  void fixed_update() override { speed_ = speed_ * 0.99f + 0.01f; }
  void late_update() override { seen_ = angle_ + speed_; }
  float angle_ = 0, speed_ = 0, seen_ = 0;
};

// Idle = nothing is created, destroyed or resumed; routines and invokes are pending far ahead.
class Waiter : public Component {
 public:
  void start() override {
    start_routine(wait_long());
    // Far ahead: a benchmark run spans hours of frames, and nothing may come due in it.
    invoke_repeating(
        "Tick", [this] { ++ticks_; }, 1e7f, 1.0f);
  }
  Routine wait_long() { co_await wait_seconds(1e7f); }
  int ticks_ = 0;
};

struct HookOwner {
  explicit HookOwner(Runtime& rt) {
    rt.add_hook(FramePhase::Physics, [this](float dt) { physics_time_ += dt; });
    rt.add_hook(FramePhase::AfterScheduler, [this](float dt) { tween_time_ += dt; });
    rt.add_hook(FramePhase::BeginFrame, [this](float) { ++frames_; });
  }
  double physics_time_ = 0, tween_time_ = 0;
  int frames_ = 0;
};

RuntimeOptions memory_options() {
  RuntimeOptions o;
  o.memory_store = true;
  return o;
}

void BM_IdleFrame(benchmark::State& state) {
  const int components = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  rt.service<HookOwner>();
  // Objects of five components in small hierarchies, like scene content.
  for (int i = 0; i < components / 5; ++i) {
    auto& root = rt.create_object("Prop");
    auto& child = rt.create_object("Part", &root.transform());
    root.add_component<Spinner>();
    root.add_component<Spinner>();
    child.add_component<Spinner>();
    child.add_component<Spinner>();
    child.add_component<Waiter>();
  }
  for (int i = 0; i < 10; ++i) rt.frame(1.0f / 60);  // starts, and every buffer at its size
  const std::size_t before = bench::g_allocations;
  for (auto _ : state) rt.frame(1.0f / 60);
  const double allocations = static_cast<double>(bench::g_allocations - before);
  state.counters["allocs_per_frame"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
  state.counters["components"] = static_cast<double>(components);
  state.counters["fixed_steps"] = static_cast<double>(rt.time().fixed_step_count);
}
BENCHMARK(BM_IdleFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_UpdateDispatch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  for (int i = 0; i < n; ++i) rt.create_object("S").add_component<Spinner>();
  rt.frame(0);  // starts
  // Frames of zero length: no fixed step, nothing due; update and late_update walk every one.
  for (auto _ : state) rt.frame(0);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same objects, called as a plain vector of virtual calls (the floor a dispatcher can reach).
void BM_PlainVirtualLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  std::vector<Component*> all;
  for (int i = 0; i < n; ++i) all.push_back(&rt.create_object("S").add_component<Spinner>());
  rt.frame(0);
  for (auto _ : state) {
    for (Component* c : all) c->update();
    for (Component* c : all) c->late_update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The dispatch figure: update + late_update through the runtime's passes (a frame of zero
// length) against the plain loop over the very same components, timed alternately in one run
// so both see the same machine. The reported time is the dispatch's.
void BM_DispatchRatio(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt(memory_options());
  std::vector<Component*> all;
  for (int i = 0; i < n; ++i) all.push_back(&rt.create_object("S").add_component<Spinner>());
  rt.frame(0);
  double dispatch = 0;
  double plain = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    rt.frame(0);
    const auto t1 = std::chrono::steady_clock::now();
    for (Component* c : all) c->update();
    for (Component* c : all) c->late_update();
    benchmark::ClobberMemory();
    const auto t2 = std::chrono::steady_clock::now();
    dispatch += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["dispatch_over_plain_loop"] = dispatch / plain;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DispatchRatio)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pitlane

BENCHMARK_MAIN();
