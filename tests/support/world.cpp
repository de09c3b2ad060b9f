/*
 * Runs a game runtime over a temporary directory that outlives it, so restarts see the same saved
 * data. Each new runtime goes through make_runtime(), which installs the modules and registers
 * again the scenes kept in scenes_. The stepping helpers then drive it frame by frame.
 */
#include "support/world.h"

#include <cstdlib>  // mkdtemp

#include <cerrno>
#include <string>
#include <system_error>

#include "content/modules.h"

namespace pitlane::testing {

namespace {
// A directory nobody else holds (mkdtemp), so a leftover of another user or run never meets it.
std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}
}  // namespace

World::World(Settings settings) : dir_(make_temp_dir()), settings_(std::move(settings)) { make_runtime(); }

World::~World() {
  // The runtime ends before its directory is removed, because its exit still saves there.
  runtime_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void World::make_runtime() {
  RuntimeOptions o;
  o.data_dir = dir_;
  o.settings = settings_;
  runtime_ = std::make_unique<Runtime>(std::move(o));
  content::install_modules(*runtime_);  // the game's modules, in the game's order
  runtime_->app().set_url_opener([](const std::string&) {});
  for (const auto& [name, builder] : scenes_) runtime_->scenes().register_scene(name, builder);
}

void World::restart() {
  // Without this reset, make_runtime() would construct the new runtime while the old one still
  // held the store.
  runtime_.reset();
  make_runtime();
}

void World::restart(const std::function<void()>& between) {
  runtime_.reset();
  between();
  make_runtime();
}

void World::crash_and_restart() {
  // Dropping the pending writes first leaves the reset below nothing to save.
  runtime_->store().discard_pending();
  runtime_.reset();
  make_runtime();
}

void World::scene(std::string name, SceneBuilder builder) {
  // Registration comes before the moves, which would empty the arguments.
  runtime_->scenes().register_scene(name, builder);
  scenes_.emplace_back(std::move(name), std::move(builder));
}

void World::load(std::string_view name) { runtime_->load_scene_now(name); }

void World::run_frames(int n, float dt) {
  for (int i = 0; i < n; ++i) runtime_->frame(dt);
}

void World::run_seconds(double seconds, float dt) {
  double t = 0;
  // The small slack stops rounding in the sum from adding a frame; 2.0 seconds at 1/60 takes 120
  // frames.
  while (t + 1e-9 < seconds) {
    runtime_->frame(dt);
    t += dt;
  }
}

void World::run_fixed_steps(int n) {
  const float dt = runtime_->time().fixed_delta_time;
  for (int i = 0; i < n; ++i) runtime_->frame(dt);
}

bool World::run_until(const std::function<bool()>& done, double max_seconds, float dt) {
  double t = 0;
  while (t < max_seconds) {
    if (done()) return true;
    runtime_->frame(dt);
    t += dt;
  }
  // Checks once more, as the last frame may have met the condition.
  return done();
}

}  // namespace pitlane::testing
