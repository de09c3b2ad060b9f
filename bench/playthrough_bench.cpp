// Headless play-through speed: the real "GamePlay" scene of the game, a level loaded the way the
// loading scene loads it, the chosen car driving with its throttle open while hazards, missions,
// triggers and the HUD all run. Reports simulated seconds per wall-clock second.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "content/modules.h"
#include "content/scenes.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/vehicle/car_controller.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace {

using namespace pitlane;

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<Runtime> start_level(int level) {
  RuntimeOptions options;
  options.memory_store = true;
  auto rt = std::make_unique<Runtime>(std::move(options));
  content::install_modules(*rt);
  content::register_scenes(*rt);
  rt->store().set_int("CarNumber1", 1);
  SelectedMode::get().begin_visit().m1 = true;
  Preferences::Instance().Level(level);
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

}  // namespace

BENCHMARK_MAIN();
