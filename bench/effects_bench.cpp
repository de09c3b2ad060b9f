// What the skid marks and the coin sparkle cost the game's own code (the GPU's share is in the
// race's frame rate, scripts/bench-race.sh).
//
// Figures:
//   BM_SkidRingFrame            one car's marks, ring full, four wheels laying a strip each and
//                               the mesh rewritten: us per frame, allocs_per_frame (goal 0)
//   BM_HandbrakeCircles/M       a gameplay frame of a car turning handbrake circles, with its
//                               marks off (M = 0) and on (M = 1): us per frame
//   BM_CoinSparkles/N           a frame of a canvas with N sparkling coins: us per frame

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "alloc_counter.h"
#include "content/coin_sparkle.h"
#include "content/modules.h"
#include "content/scenes.h"
#include "content/skid_marks.h"
#include "content/skid_ring.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/render/mesh.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/car_controller.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace {

using namespace pitlane;

constexpr float kFrame = 1.0f / 60.0f;

void BM_SkidRingFrame(benchmark::State& state) {
  constexpr int kCapacity = 768;
  SkidRing ring(kCapacity, 4, 30, 12);
  Mesh mesh;
  float angle = 0;
  auto frame = [&] {
    // Four wheels on circles around one centre at 20 m/s, as a car spinning on the spot.
    angle += 20.0f * kFrame / 8.0f;
    for (int w = 0; w < 4; ++w) {
      const float r = 7.0f + static_cast<float>(w) * 0.8f;
      ring.extend(w, {r * std::cos(angle), 0.05f, r * std::sin(angle)}, {0, 1, 0}, 0.15f, 1.0f, w % 2);
    }
    ring.advance(kFrame);
    ring.write(mesh);
  };
  while (ring.slots() < kCapacity) frame();
  for (int i = 0; i < 600; ++i) frame();
  const std::size_t before = bench::g_allocations;
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  const auto allocations = static_cast<double>(bench::g_allocations - before);
  state.counters["allocs_per_frame"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
  state.counters["live_segments"] = ring.live();
}
BENCHMARK(BM_SkidRingFrame)->Unit(benchmark::kMicrosecond);

std::unique_ptr<Runtime> start_level(int level) {
  RuntimeOptions options;
  options.memory_store = true;
  auto rt = std::make_unique<Runtime>(std::move(options));
  content::install_modules(*rt);
  content::register_scenes(*rt);
  rt->store().set_int("CarNumber1", 1);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = true;
  flags.m2 = flags.m3 = false;
  Preferences::Instance().Level(level);
  rt->load_scene_now(scenes::kGamePlay);
  rt->frame(kFrame);
  if (rt->module<AdsManager>().interstitial_showing()) rt->module<AdsManager>().close_interstitial();
  rt->set_time_scale(1);
  return rt;
}

void BM_HandbrakeCircles(benchmark::State& state) {
  auto rt = start_level(7);
  GameObject* car = rt->find_with_tag("Car");
  auto* drive = car != nullptr ? car->get_component<CarController>() : nullptr;
  auto* marks = car != nullptr ? car->get_component<SkidMarks>() : nullptr;
  if (drive == nullptr || marks == nullptr) {
    state.SkipWithError("no car with skid marks");
    return;
  }
  marks->set_enabled(state.range(0) != 0);
  drive->player_input = false;
  for (int i = 0; i < 180; ++i) rt->frame(kFrame);
  drive->set_input(0.6f, 1, 0);
  drive->set_handbrake(true);
  for (int i = 0; i < 600; ++i) rt->frame(kFrame);  // circling, and the ring filling
  for (auto _ : state) rt->frame(kFrame);
  state.counters["live_segments"] = marks->ring() != nullptr ? marks->ring()->live() : 0;
}
BENCHMARK(BM_HandbrakeCircles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CoinSparkles(benchmark::State& state) {
  RuntimeOptions options;
  options.memory_store = true;
  Runtime rt(std::move(options));
  content::install_modules(rt);
  const auto coins = static_cast<int>(state.range(0));
  rt.scenes().register_scene("Coins", [coins](Runtime& r) {
    GameObject& canvas = r.create_object("Canvas");
    canvas.add_component<Canvas>();
    for (int i = 0; i < coins; ++i) {
      GameObject& coin = r.create_object("Coin", &canvas.transform());
      coin.add_component<RectTransform>().size = {48, 48};
      coin.add_component<Image>();
      coin.add_component<CoinSparkle>().seed = static_cast<unsigned>(i) + 1;
    }
  });
  rt.load_scene_now("Coins");
  for (int i = 0; i < 60; ++i) rt.frame(kFrame);
  for (auto _ : state) rt.frame(kFrame);
}
BENCHMARK(BM_CoinSparkles)->Arg(0)->Arg(4)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
