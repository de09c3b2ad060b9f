#pragma once
// World: the shared test fixture. A fresh Runtime (a fresh "process") over a temporary data
// directory, with a log the test can read and helpers that step time.
//
//   World world;
//   world.scene("Test", [](Runtime& rt) { ... build objects ... });
//   world.load("Test");
//   world.run_seconds(2.0);

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/runtime.h"

namespace pitlane::testing {

class World {
 public:
  explicit World(Settings settings = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Runtime& rt() { return *runtime_; }
  Runtime* operator->() { return runtime_.get(); }
  Log& log() { return runtime_->log(); }
  Store& store() { return runtime_->store(); }
  const std::filesystem::path& data_dir() const { return dir_; }
  std::filesystem::path store_path() const { return dir_ / Store::kFileName; }

  // Ends this process (a normal exit: pending writes saved) and starts a new one on the same
  // data directory.
  void restart();
  // The same, running `between` while no process is alive (to damage or seed the store file
  // with nothing holding it open).
  void restart(const std::function<void()>& between);
  // Ends this process without the exit-time save (as if it was killed).
  void crash_and_restart();

  void scene(std::string name, SceneBuilder builder);
  void load(std::string_view name);  // at once

  void frame(float dt = kFrame) { runtime_->frame(dt); }
  void run_frames(int n, float dt = kFrame);
  // Runs frames of `dt` until `seconds` of unscaled time have passed.
  void run_seconds(double seconds, float dt = kFrame);
  // Runs frames one fixed step long each, so exactly `n` fixed steps run at time scale 1.
  void run_fixed_steps(int n);
  // Runs frames until `done` holds or `max_seconds` pass; returns whether it held.
  bool run_until(const std::function<bool()>& done, double max_seconds = 30.0, float dt = kFrame);

  static constexpr float kFrame = 1.0f / 60.0f;

 private:
  void make_runtime();
  std::filesystem::path dir_;
  Settings settings_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<std::pair<std::string, SceneBuilder>> scenes_;
};

}  // namespace pitlane::testing
