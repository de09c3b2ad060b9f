// Headless play: the real "GamePlay" scene of the game, a level loaded the way the loading scene
// loads it, the chosen car driven by an autopilot along the level's own road (spawn to the last
// checkpoint and back, never through the goal) while hazards, missions, triggers and the HUD all
// run. Every benchmark that drives checks that the car stayed on the course for the whole run.
//
// Figures (one per benchmark, named in its counters):
//   BM_GameplayFrame               one gameplay frame, car driving: us per frame
//   BM_IdleGameplayFrame           car at rest, nothing moving, physics included: allocs_per_frame (goal 0)
//   BM_SettledBodies/N             a gameplay frame with N resting crates: us per frame, awake_crates
//   BM_HeadlessDrive/S             S simulated seconds of driving, load included: ms per drive
//   BM_HeadlessSlope               wall time of a 1,000 s drive minus a 100 s one: x_real_time (goal 5,000)
//   BM_GameplaySceneLoad           loading "GamePlay": ms per load

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "content/level_table.h"
#include "content/modules.h"
#include "content/scenes.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace {

using namespace pitlane;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLevel = 7;  // mode 1: no countdown, no bomb, so a drive can last as long as asked

// `windowed`: frames shown and sound heard, as in a window (the gameplay frame's figures), or
// neither, as in a headless run that is not recorded (the drives).
std::unique_ptr<Runtime> start_level(int level, int mode = 1, bool windowed = true) {
  RuntimeOptions options;
  options.memory_store = true;
  options.presents = windowed;
  options.heard = windowed;
  auto rt = std::make_unique<Runtime>(std::move(options));
  content::install_modules(*rt);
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
  if (rt->module<AdsManager>().interstitial_showing()) rt->module<AdsManager>().close_interstitial();
  rt->set_time_scale(1);  // the briefing closed
  return rt;
}

// Drives the player's car along the level's road: from the spawn through the checkpoints to
// the last one, then back, over and over. It never reaches the goal, so the run goes on.
class Autopilot {
 public:
  Autopilot(Runtime& rt, int level) {
    for (const content::LevelEntry* e : content::builtin_level_table().of_mode(1)) {
      if (e->number != level) continue;
      route_.emplace_back(e->spawn.x, 0.0f, e->spawn.z);
      for (const content::GroundPoint& p : e->checkpoints) route_.emplace_back(p.x, 0.0f, p.z);
    }
    car_ = rt.find_with_tag("Car");
    if (car_ != nullptr) drive_ = car_->get_component<CarController>();
  }

  [[nodiscard]] bool ready() const { return drive_ != nullptr && route_.size() >= 2; }

  // Once per frame, before it.
  void steer(float dt) {
    const Vec3 at = car_->transform().position();
    Vec3 to = route_[target_] - at;
    to.y = 0;
    if (to.length() < 10.0f) {
      if (target_ + step_ >= route_.size()) step_ = -1;
      if (target_ == 0) step_ = 1;
      target_ = static_cast<std::size_t>(static_cast<long>(target_) + step_);
    }
    const float ahead = dot(to, car_->transform().forward());
    const float side = dot(to, car_->transform().right());
    const float angle = std::atan2(side, ahead);
    float steer = std::clamp(angle * 2.0f, -1.0f, 1.0f);
    const float speed = drive_->speed_kmh();
    float throttle = speed < 45.0f ? 1.0f : 0.2f;
    if (std::fabs(angle) > 1.0f && speed > 20.0f) throttle = 0;
    // Stuck against something (a fallen rock, a post): back off for a moment, wheels turned.
    stuck_ = speed < 3.0f ? stuck_ + dt : 0;
    if (stuck_ > 1.0f) reversing_ = 1.5f;
    if (reversing_ > 0) {
      reversing_ -= dt;
      throttle = -1;
      steer = -steer;
    }
    drive_->set_input(throttle, steer, 0);
    if (at.y < lowest_) lowest_ = at.y;
  }

  void rest() { drive_->set_input(0, 0, 1); }

  // Below the ground means it fell off the world.
  [[nodiscard]] bool stayed_on_course() const { return lowest_ > -2.0f; }

 private:
  std::vector<Vec3> route_;
  GameObject* car_ = nullptr;
  CarController* drive_ = nullptr;
  std::size_t target_ = 1;
  long step_ = 1;
  float stuck_ = 0;
  float reversing_ = 0;
  float lowest_ = 0;
};

void report_course(benchmark::State& state, const Autopilot& pilot) {
  state.counters["stayed_on_course"] = pilot.stayed_on_course() ? 1 : 0;
  if (!pilot.stayed_on_course()) state.SkipWithError("the car left the course: the figure would time a falling car");
}

// One gameplay frame (game logic + physics), the car driving.
void BM_GameplayFrame(benchmark::State& state) {
  auto rt = start_level(kLevel);
  Autopilot pilot(*rt, kLevel);
  if (!pilot.ready()) {
    state.SkipWithError("no car or no route");
    return;
  }
  for (int i = 0; i < 60; ++i) {
    pilot.steer(kFrame);
    rt->frame(kFrame);
  }
  for (auto _ : state) {
    pilot.steer(kFrame);
    rt->frame(kFrame);
  }
  state.counters["simulated_s_per_wall_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
  report_course(state, pilot);
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

// An idle gameplay frame: the car at rest on the road, nothing moving, physics included. Every
// heap allocation of the main thread counts (new, malloc, calloc, realloc).
void BM_IdleGameplayFrame(benchmark::State& state) {
  auto rt = start_level(kLevel);
  Autopilot pilot(*rt, kLevel);
  if (!pilot.ready()) {
    state.SkipWithError("no car or no route");
    return;
  }
  pilot.rest();
  for (int i = 0; i < 600; ++i) rt->frame(kFrame);  // settled, and every buffer at its size
  const std::size_t before = bench::g_allocations;
  for (auto _ : state) rt->frame(kFrame);
  const auto allocations = static_cast<double>(bench::g_allocations - before);
  state.counters["allocs_per_frame"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IdleGameplayFrame)->Unit(benchmark::kMicrosecond);

// A gameplay frame, car driving, with N crates at rest on the ground away from the road. Resting
// bodies should sleep and cost next to nothing: compare N = 0, 100 and 1,000.
void BM_SettledBodies(benchmark::State& state) {
  const auto crates = static_cast<int>(state.range(0));
  auto rt = start_level(kLevel);
  Autopilot pilot(*rt, kLevel);
  if (!pilot.ready()) {
    state.SkipWithError("no car or no route");
    return;
  }
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < crates; ++i) {
    // A grid of 1 m crates, 3 m apart, well to the side of the course, each set down on the
    // ground where it stands (the terrain rises into hills away from the road).
    GameObject& crate = rt->create_object("Crate");
    const int column = i % 40;
    const int row = i / 40;
    const Vec3 spot{80.0f + 3.0f * static_cast<float>(column), 0, 3.0f * static_cast<float>(row)};
    RaycastHit ground;
    const float ground_y =
        rt->module<PhysicsWorld>().raycast({spot.x, 500.0f, spot.z}, {0, -1, 0}, 1000.0f, &ground) ? ground.point.y : 0;
    crate.transform().set_position({spot.x, ground_y + 0.5f, spot.z});
    crate.add_component<BoxCollider>();
    bodies.push_back(&crate.add_component<Rigidbody>());
    bodies.back()->mass = 20;
  }
  // The crates settle and fall asleep: most within 5 s, the ones on a slope within about 20.
  // The measured frames are meant to hold none still coming to rest, so they wait for all.
  const auto all_asleep = [&bodies] {
    return std::all_of(bodies.begin(), bodies.end(), [](const Rigidbody* b) { return b->is_sleeping(); });
  };
  for (int i = 0; i < 300 || (i < 60 * 60 && !all_asleep()); ++i) {
    pilot.steer(kFrame);
    rt->frame(kFrame);
  }
  for (auto _ : state) {
    pilot.steer(kFrame);
    rt->frame(kFrame);
  }
  int awake = 0;
  for (const Rigidbody* b : bodies) awake += b->is_sleeping() ? 0 : 1;
  state.counters["crates"] = crates;
  state.counters["awake_crates"] = awake;
  state.counters["parked"] = static_cast<double>(rt->module<PhysicsWorld>().parked_count());
  report_course(state, pilot);
}
BENCHMARK(BM_SettledBodies)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Wall time of one headless drive of `seconds` simulated seconds, the level load included:
// nobody sees its frames or hears it.
double drive_seconds(double seconds, bool& on_course) {
  const auto t0 = std::chrono::steady_clock::now();
  auto rt = start_level(kLevel, 1, false);
  Autopilot pilot(*rt, kLevel);
  const auto frames = static_cast<int>(std::lround(seconds / kFrame));
  for (int i = 0; i < frames && pilot.ready(); ++i) {
    pilot.steer(kFrame);
    rt->frame(kFrame);
  }
  const auto t1 = std::chrono::steady_clock::now();
  on_course = pilot.ready() && pilot.stayed_on_course();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_HeadlessDrive(benchmark::State& state) {
  const auto seconds = static_cast<double>(state.range(0));
  bool on_course = true;
  for (auto _ : state) {
    bool ok = false;
    benchmark::DoNotOptimize(drive_seconds(seconds, ok));
    on_course = on_course && ok;
  }
  state.counters["simulated_s"] = seconds;
  state.counters["stayed_on_course"] = on_course ? 1 : 0;
  if (!on_course) state.SkipWithError("the car left the course");
}
BENCHMARK(BM_HeadlessDrive)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The play-through figure: the slope between a 100 s and a 1,000 s drive, so start-up and the
// level load cancel out. The reported time is that difference; x_real_time is 900 s over it.
void BM_HeadlessSlope(benchmark::State& state) {
  bool on_course = true;
  double total = 0;
  for (auto _ : state) {
    bool a = false;
    bool b = false;
    const double short_drive = drive_seconds(100, a);
    const double long_drive = drive_seconds(1000, b);
    const double slope = std::max(long_drive - short_drive, 1e-9);
    state.SetIterationTime(slope);
    total += slope;
    on_course = on_course && a && b;
  }
  state.counters["x_real_time"] = 900.0 * static_cast<double>(state.iterations()) / total;
  state.counters["stayed_on_course"] = on_course ? 1 : 0;
  if (!on_course) state.SkipWithError("the car left the course");
}
BENCHMARK(BM_HeadlessSlope)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
