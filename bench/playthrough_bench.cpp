// Headless play-through speed: the real "GamePlay" scene of the game, a level loaded the way the
// loading scene loads it, the chosen car driving with its throttle open while hazards, missions,
// triggers and the HUD all run. Reports simulated seconds per wall-clock second.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "content/scenes.h"
#include "flow/scene_names.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/vehicle/car_controller.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace {

using namespace pitlane;

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<Runtime> start_level(int level, int mode = 1) {
  RuntimeOptions options;
  options.memory_store = true;
  auto rt = std::make_unique<Runtime>(std::move(options));
  content::register_scenes(*rt);
  rt->store().set_int("CarNumber1", 1);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = mode == 1;
  flags.m2 = mode == 2;
  flags.m3 = mode == 3;
  if (mode == 1) Preferences::Instance().Level(level);
  if (mode == 2) Preferences::Instance().Levelm2(level);
  if (mode == 3) Preferences::Instance().Levelm3(level);
  rt->load_scene_now(scenes::kGamePlay);
  rt->frame(kFrame);
  if (AdsManager::instance().interstitial_showing()) AdsManager::instance().close_interstitial();
  rt->set_time_scale(1);  // the briefing closed
  if (GameObject* car = rt->find_with_tag("Car")) car->get_component<CarController>()->set_input(1, 0.1f, 0);
  return rt;
}

// One gameplay frame (game logic + physics), the car driving.
void BM_GameplayFrame(benchmark::State& state) {
  auto rt = start_level(7);
  for (int i = 0; i < 60; ++i) rt->frame(kFrame);
  for (auto _ : state) rt->frame(kFrame);
  state.counters["simulated_s_per_wall_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

// Loading the gameplay scene: 30 levels, four cars and the HUD.
void BM_GameplaySceneLoad(benchmark::State& state) {
  auto rt = start_level(1);
  for (auto _ : state) {
    rt->load_scene_now(scenes::kGamePlay);
    rt->frame(kFrame);
  }
}
BENCHMARK(BM_GameplaySceneLoad)->Unit(benchmark::kMillisecond);

// The same with the longest level of each theme chosen: its world (road, ground, scenery,
// lamps) is generated during the load. Args: mode, level.
void BM_GameplaySceneLoadWithGeneration(benchmark::State& state) {
  const auto mode = static_cast<int>(state.range(0));
  const auto level = static_cast<int>(state.range(1));
  auto rt = start_level(level, mode);
  for (auto _ : state) {
    rt->load_scene_now(scenes::kGamePlay);
    rt->frame(kFrame);
  }
}
BENCHMARK(BM_GameplaySceneLoadWithGeneration)
    ->Args({1, 2})
    ->Args({2, 4})
    ->Args({3, 1})
    ->ArgNames({"mode", "level"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
