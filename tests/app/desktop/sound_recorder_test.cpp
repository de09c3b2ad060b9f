#include "app/desktop/sound_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/modules.h"
#include "content/scenes.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/temp_dir.h"

namespace pitlane::app {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::size_t kHeaderBytes = 44;

struct Hold {
  double seconds;
  std::vector<KeyCode> keys;
};

// Away from the spawn through the gears, a bend, the handbrake (the tyres squeal), off again.
const std::vector<Hold> kDrive{
    {4.0, {KeyCode::UpArrow}},
    {1.5, {KeyCode::UpArrow, KeyCode::LeftArrow}},
    {1.5, {KeyCode::Space}},
    {2.0, {KeyCode::UpArrow}},
};

std::vector<char> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Level 1 of the first mode, played headless or as in a window, with a recorder on from the
// first frame of the drive; the file's bytes. An empty `drive` leaves the car standing.
std::vector<char> record(bool presents, const std::vector<Hold>& drive, const std::filesystem::path& file) {
  RuntimeOptions options;
  options.memory_store = true;
  options.seed = 7;
  options.presents = presents;
  Runtime rt(std::move(options));
  content::install_modules(rt);
  content::register_scenes(rt);
  rt.store().set_int("CarNumber1", 1);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = true;
  Preferences::Instance().Level(1);
  rt.load_scene_now(scenes::kGamePlay);
  rt.frame(kFrame);
  rt.frame(kFrame);
  if (rt.module<AdsManager>().interstitial_showing()) rt.module<AdsManager>().close_interstitial();
  rt.set_time_scale(1);

  SoundRecorder recorder(rt);
  std::string error;
  EXPECT_TRUE(recorder.open(file, error)) << error;
  double standing = 9.0;
  for (const Hold& hold : drive) {
    for (KeyCode k : hold.keys) rt.input().press(k);
    for (int i = 0; i < static_cast<int>(hold.seconds * 60.0 + 0.5); ++i) rt.frame(kFrame);
    for (KeyCode k : hold.keys) rt.input().release(k);
    standing -= hold.seconds;
  }
  for (int i = 0; i < static_cast<int>(standing * 60.0 + 0.5); ++i) rt.frame(kFrame);
  EXPECT_TRUE(recorder.finish(error)) << error;
  return read_all(file);
}

// The loudest sample of a 16-bit recording.
int peak(const std::vector<char>& wav) {
  int most = 0;
  for (std::size_t i = kHeaderBytes; i + 1 < wav.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(wav[i]);
    const auto hi = static_cast<unsigned char>(wav[i + 1]);
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    most = std::max(most, std::abs(static_cast<int>(sample)));
  }
  return most;
}

// A headless run leaves undone what only a picture shows; what a recording of it hears is the
// game as a window plays it, sample for sample.
TEST(SoundRecorder, AHeadlessRunSoundsAsTheGameInAWindow) {
  const testing::TempDir dir;
  const std::vector<char> window = record(true, kDrive, dir / "window.wav");
  const std::vector<char> headless = record(false, kDrive, dir / "headless.wav");
  ASSERT_GE(window.size(), kHeaderBytes + 9u * SoundRecorder::kSampleRate * 4) << "nine seconds of stereo";
  EXPECT_GT(peak(window), 3000) << "the drive is heard";
  ASSERT_EQ(window.size(), headless.size());
  const auto parted = std::mismatch(window.begin(), window.end(), headless.begin());
  EXPECT_TRUE(parted.first == window.end()) << "the recordings part at byte " << (parted.first - window.begin());

  // The drive is in it: the car left standing sounds otherwise.
  const std::vector<char> standing = record(false, {}, dir / "standing.wav");
  ASSERT_EQ(standing.size(), headless.size());
  EXPECT_NE(standing, headless);
}

// A run started unheard tunes no voice: a file of it would be no recording of the game.
TEST(SoundRecorder, RefusesARunStartedUnheard) {
  const testing::TempDir dir;
  RuntimeOptions options;
  options.memory_store = true;
  options.presents = false;
  options.heard = false;
  Runtime rt(std::move(options));
  SoundRecorder recorder(rt);
  std::string error;
  EXPECT_FALSE(recorder.open(dir / "unheard.wav", error));
  EXPECT_NE(error.find("unheard"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "unheard.wav")) << "nothing written";
}

}  // namespace
}  // namespace pitlane::app
