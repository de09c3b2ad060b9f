// Determinism: the same script and seed play the same game. Level 1 of each mode is driven for
// 20 s by a fixed sequence of key holds; two runs must write the same log and put the player's
// car in the same pose, bit for bit, after every physics step. A stored hash of those poses
// catches a change in how the game plays from one build to the next; it is checked only where
// it was recorded (the release preset), because another optimisation level may round floats
// differently, while two runs of one build always agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/car_audio.h"
#include "content/modules.h"
#include "content/scenes.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace pitlane {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint64_t kSeed = 7;

// One line of the drive: hold these keys for this long (unscaled seconds).
struct Hold {
  double seconds;
  std::vector<KeyCode> keys;
};

// 20 s: away from the spawn, a bend each way, a stop, and off again.
const std::vector<Hold>& drive_script() {
  static const std::vector<Hold> script{
      {5.0, {KeyCode::UpArrow}}, {2.0, {KeyCode::UpArrow, KeyCode::LeftArrow}},
      {4.0, {KeyCode::UpArrow}}, {2.0, {KeyCode::UpArrow, KeyCode::RightArrow}},
      {2.5, {KeyCode::Space}},   {4.5, {KeyCode::UpArrow, KeyCode::D}},
  };
  return script;
}

// FNV-1a, fed the exact bits of each float.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void add(float f) {
    auto bits = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) {
      h ^= bits & 0xFFu;
      h *= 1099511628211ull;
      bits >>= 8;
    }
  }
};

struct Drive {
  std::vector<std::string> log;
  std::vector<std::uint64_t> step_hashes;  // the car's pose after each physics step
  std::uint64_t total = 0;                 // every step's pose, in order
  float travelled = 0;                     // ground distance from the spawn at the end
  float camera_moved = 0;                  // how far the main camera went over the drive
  float top_rpm = 0;                       // the highest revs the car's engine note had
  std::vector<std::string> active;         // the names of the active objects at the end, sorted
};

// `presents`, `heard`: whether the frames are shown and the sound is heard (a window) or not
// (a headless run).
Drive play(int mode, bool presents = true, bool heard = true) {
  RuntimeOptions options;
  options.memory_store = true;
  options.seed = kSeed;
  options.presents = presents;
  options.heard = heard;
  Runtime rt(std::move(options));
  content::install_modules(rt);
  content::register_scenes(rt);
  rt.store().set_int("CarNumber1", 1);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = mode == 1;
  flags.m2 = mode == 2;
  flags.m3 = mode == 3;
  Preferences& prefs = Preferences::Instance();
  if (mode == 1) prefs.Level(1);
  if (mode == 2) prefs.Levelm2(1);
  if (mode == 3) prefs.Levelm3(1);
  rt.load_scene_now(scenes::kGamePlay);
  rt.frame(kFrame);
  rt.frame(kFrame);
  // As a player would: close the opening interstitial and the briefing.
  if (rt.module<AdsManager>().interstitial_showing()) rt.module<AdsManager>().close_interstitial();
  rt.set_time_scale(1);

  Drive run;
  Fnv total;
  GameObject* car = rt.find_with_tag("Car");
  const Vec3 start = car != nullptr ? car->transform().position() : Vec3{};
  GameObject* camera = rt.find("MainCamera");
  const Vec3 camera_start = camera != nullptr ? camera->transform().position() : Vec3{};
  // Added after the scene load, so it runs after the physics step of the same fixed step.
  rt.add_hook(FramePhase::Physics, [&](float) {
    Fnv step;
    if (car != nullptr) {
      const Vec3 p = car->transform().position();
      const Quat q = car->transform().rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
        step.add(f);
        total.add(f);
      }
    }
    run.step_hashes.push_back(step.h);
  });
  for (const Hold& hold : drive_script()) {
    for (KeyCode k : hold.keys) rt.input().press(k);
    const int frames = static_cast<int>(hold.seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
      rt.frame(kFrame);
      if (const CarAudio* audio = car != nullptr ? car->get_component<CarAudio>() : nullptr) {
        run.top_rpm = std::max(run.top_rpm, audio->rpm());
      }
    }
    for (KeyCode k : hold.keys) rt.input().release(k);
  }
  run.total = total.h;
  if (car != nullptr) {
    const Vec3 end = car->transform().position();
    run.travelled = std::hypot(end.x - start.x, end.z - start.z);
  }
  if (camera != nullptr) run.camera_moved = (camera->transform().position() - camera_start).length();
  for (const LogEntry& e : rt.log().entries()) run.log.push_back(e.text);
  for (const GameObject* o : rt.all_objects()) {
    if (o->active_in_hierarchy()) run.active.push_back(o->name());
  }
  std::sort(run.active.begin(), run.active.end());
  return run;
}

// Recorded with the release preset; see the note at the top. Update it only when the game is
// meant to play differently, and say why in the commit.
struct StoredHash {
  int mode;
  std::uint64_t hash;
};
constexpr StoredHash kStored[] = {
    // Each level has its own spawn and generated road, so the three drives differ.
    {1, 0xe4fc6543cf223dacull},
    {2, 0xfd28470d3e5af088ull},
    {3, 0xcf3fc217674499c4ull},
};

class Determinism : public ::testing::TestWithParam<int> {};

TEST_P(Determinism, TwoRunsPlayTheSameGame) {
  const int mode = GetParam();
  const Drive a = play(mode);
  const Drive b = play(mode);
  // 20 s at 0.02 s a step: the car was really driven, not held by a stopped clock.
  ASSERT_GE(a.step_hashes.size(), 990u);
  EXPECT_GT(a.travelled, 50.0f) << "the script drives the car well away from the spawn";
  EXPECT_EQ(a.log, b.log);
  ASSERT_EQ(a.step_hashes.size(), b.step_hashes.size());
  for (std::size_t i = 0; i < a.step_hashes.size(); ++i) {
    ASSERT_EQ(a.step_hashes[i], b.step_hashes[i]) << "the runs part at physics step " << i;
  }
}

// A headless run leaves undone what only a picture shows or only a listener hears; the game it
// plays is the same.
TEST_P(Determinism, ARunNobodySeesOrHearsPlaysTheSameGame) {
  const int mode = GetParam();
  const Drive seen = play(mode, true, true);
  const Drive unseen = play(mode, false, false);
  // The camera follows the car only where it is drawn, and the engine note its revs only where
  // it is heard: proof the headless run took its own way.
  EXPECT_GT(seen.camera_moved, 20.0f);
  EXPECT_EQ(unseen.camera_moved, 0.0f);
  EXPECT_GT(seen.top_rpm, 3000.0f);
  EXPECT_LT(unseen.top_rpm, 1000.0f) << "the note stays at idle";
  EXPECT_EQ(seen.log, unseen.log);
  EXPECT_EQ(seen.active, unseen.active) << "what a script can ask for by name";
  ASSERT_EQ(seen.step_hashes.size(), unseen.step_hashes.size());
  for (std::size_t i = 0; i < seen.step_hashes.size(); ++i) {
    ASSERT_EQ(seen.step_hashes[i], unseen.step_hashes[i]) << "the runs part at physics step " << i;
  }
  EXPECT_EQ(seen.total, unseen.total);
}

TEST_P(Determinism, PlaysAsRecorded) {
#ifndef PITLANE_RELEASE_PRESET
  GTEST_SKIP() << "the stored hashes were recorded with the release preset";
#else
  const int mode = GetParam();
  const Drive run = play(mode);
  std::uint64_t expected = 0;
  for (const StoredHash& s : kStored) {
    if (s.mode == mode) expected = s.hash;
  }
  char got[32];
  std::snprintf(got, sizeof got, "0x%016llxull", static_cast<unsigned long long>(run.total));
  EXPECT_EQ(run.total, expected) << "mode " << mode << " now hashes to " << got;
#endif
}

INSTANTIATE_TEST_SUITE_P(LevelOne, Determinism, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& p) { return "Mode" + std::to_string(p.param); });

}  // namespace
}  // namespace pitlane
