// A scene load: destroy the old scene's objects and build the new one (awake and on_enable
// of everything), as a level load does headless. Scene loads must stay under 10 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/runtime.h"

namespace pitlane {
namespace {

class Prop : public Component {
 public:
  void awake() override { home_ = transform().position(); }
  void start() override { started_ = true; }
  void update() override { transform().set_local_position(home_); }
  void on_destroy() override { home_ = {}; }
  Vec3 home_{};
  bool started_ = false;
};

class Marker : public Component {};

// `objects` objects: groups of one root with three children, each with two components, a
// quarter of them inactive (hidden level parts, as the level table keeps them).
void build_scene(Runtime& rt, int objects) {
  for (int i = 0; i < objects / 4; ++i) {
    auto& root = rt.create_object("Group" + std::to_string(i));
    root.set_tag("Level");
    root.add_component<Prop>();
    root.add_component<Marker>();
    for (int k = 0; k < 3; ++k) {
      auto& child = rt.create_object("Part", &root.transform());
      child.transform().set_local_position({static_cast<float>(k), 0, 0});
      child.add_component<Prop>();
      child.add_component<Marker>();
    }
    if (i % 4 == 3) root.set_active(false);
  }
}

void BM_SceneLoad(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  RuntimeOptions o;
  o.memory_store = true;
  Runtime rt(o);
  for (const char* name : {"A", "B"}) {
    rt.scenes().register_scene(name, [objects](Runtime& r) { build_scene(r, objects); });
  }
  rt.load_scene_now("A");
  rt.frame(1.0f / 60);
  bool flip = false;
  for (auto _ : state) {
    // A frame between loads, as in play: the previous scene starts, and the runtime compacts
    // its lists at the frame's end. Only the load itself is timed.
    state.PauseTiming();
    rt.frame(0);
    state.ResumeTiming();
    rt.load_scene_now(flip ? "A" : "B");  // destroys the previous scene, builds this one
    flip = !flip;
  }
  state.counters["objects"] = static_cast<double>(rt.object_count());
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_SceneLoad)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The first frame after a load: every start runs, then the first update.
void BM_LoadAndFirstFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  RuntimeOptions o;
  o.memory_store = true;
  Runtime rt(o);
  rt.scenes().register_scene("S", [objects](Runtime& r) { build_scene(r, objects); });
  for (auto _ : state) {
    rt.load_scene_now("S");
    rt.frame(1.0f / 60);
  }
}
BENCHMARK(BM_LoadAndFirstFrame)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pitlane

BENCHMARK_MAIN();
