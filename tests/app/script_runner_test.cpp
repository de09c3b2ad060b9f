// The script runner against a real runtime: the game's own scenes where the point is how a
// script meets them (adverts on screen, a scene that has not started yet), a bare runtime where
// only the runner's own stepping matters.

#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/script.h"
#include "content/scenes.h"
#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/runtime.h"
#include "support/case_name.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

using pitlane::testing::World;

struct Outcome {
  int status = -1;
  std::string errors;
};

Outcome play(Runtime& rt, const std::string& text) {
  ParsedScript parsed = parse_script(text);
  EXPECT_EQ(parsed.error, "") << text;
  std::ostringstream errors;
  ScriptRunner runner(rt, 1.0 / 60.0, errors);
  Outcome out;
  out.status = runner.run(parsed.script);
  out.errors = errors.str();
  return out;
}

Settings with(const std::vector<std::pair<std::string, std::string>>& values) {
  Settings s;
  for (const auto& [k, v] : values) s.set(k, v);
  return s;
}

// The game from its first scene, consent already given (so the main menu shows its splash
// advert when adverts fill).
class GameScriptTest : public ::testing::Test {
 protected:
  explicit GameScriptTest(Settings settings = {}) : world(std::move(settings)) {
    content::register_scenes(world.rt());
    world->load_scene_now(content::first_scene());
  }
  World world;
};

class SplashAdvertScriptTest : public GameScriptTest {};

TEST_F(SplashAdvertScriptTest, CoversTheMenuUntilItsOwnCloseOrAdClose) {
  const Outcome blocked = play(world.rt(),
                               "set-store PolicyAgreed 1\nset-store UserConsent 1\nwait 3.1\n"
                               "expect-scene MainMenu\nexpect-active AdSplash\nclick btn_Play");
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.errors, "script:6: expected a clear screen to click btn_Play, got the splash advert on screen\n");

  // Its own close button is the one thing that may be pressed; ad close does the same.
  EXPECT_EQ(
      play(world.rt(), "click AdSplashClose\nframes 1\nexpect-no-log script: AdSplashClose is not interactable").status,
      0);
  EXPECT_EQ(play(world.rt(), "ad close").status, 1) << "nothing is left on screen to close";
  EXPECT_EQ(play(world.rt(), "click btn_Play\nframes 2\nexpect-scene CarShop").status, 0);
}

TEST_F(SplashAdvertScriptTest, AdCloseClosesIt) {
  const Outcome out =
      play(world.rt(),
           "set-store PolicyAgreed 1\nset-store UserConsent 1\nwait 3.1\n"
           "expect-active AdSplash\nad close\nframes 1\nclick btn_Play\nframes 2\nexpect-scene CarShop");
  EXPECT_EQ(out.status, 0) << out.errors;
}

class NoAdvertScriptTest : public GameScriptTest {
 protected:
  NoAdvertScriptTest() : GameScriptTest(with({{"ads.fill", "0"}})) {}
};

// The car shop's start pass clears the chosen-car keys. A click sent in the frame after the
// load would be undone by it unless the runner first lets the new scene start.
TEST_F(NoAdvertScriptTest, CommandAfterASceneLoadWaitsForTheSceneToStart) {
  const Outcome out = play(world.rt(),
                           "set-store PolicyAgreed 1\nset-store UserConsent 1\nwait 3.1\n"
                           "click btn_Play\nframes 1\nclick btnNext1\nframes 2\n"
                           "expect-scene LevelSelection\nexpect-store CarNumber1 1");
  EXPECT_EQ(out.status, 0) << out.errors;
}

// Records which of two keys were held in each frame.
class KeyProbe : public Component {
 public:
  std::vector<std::pair<bool, bool>> held;  // (Up, Left) per update
  void update() override {
    const Input& in = runtime().input();
    held.emplace_back(in.get_key(KeyCode::UpArrow), in.get_key(KeyCode::LeftArrow));
  }
};

TEST(ScriptKeys, HoldPressesEveryKeyOfTheChordTogetherAndReleasesThemAll) {
  World world;
  auto& probe = world->create_object("Probe").add_component<KeyProbe>();
  // At 1/60 s a frame, 0.05 s is three frames; the first frame is the probe's start pass.
  ASSERT_EQ(play(world.rt(), "hold Up+Left 0.05\nframes 1").status, 0);
  using P = std::pair<bool, bool>;
  const std::vector<P> want = {P{false, false}, P{true, true}, P{true, true}, P{true, true}, P{false, false}};
  EXPECT_EQ(probe.held, want);
}

struct ParseCase {
  const char* name;
  const char* text;
  const char* error;  // empty: the line parses
};

class ScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptParse, ReadsOrRefusesTheLine) {
  const ParseCase& c = GetParam();
  const ParsedScript parsed = parse_script(c.text);
  EXPECT_EQ(parsed.error, c.error);
  EXPECT_EQ(parsed.script.commands.size(), parsed.error.empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptParse,
    ::testing::Values(ParseCase{"chord", "hold Up+Left 2", ""}, ParseCase{"one_key", "hold Space 0.5", ""},
                      ParseCase{"three_keys", "hold Up+Left+Space 1", ""},
                      ParseCase{"empty_part", "hold Up+ 1", "script:1: hold needs keys like Up or Up+Left, got Up+"},
                      ParseCase{"leading_plus", "hold +Up 1", "script:1: hold needs keys like Up or Up+Left, got +Up"},
                      ParseCase{"twice", "hold Up+Up 1", "script:1: hold needs keys like Up or Up+Left, got Up+Up"},
                      ParseCase{"unknown", "hold Up+F13 1", "script:1: hold needs keys like Up or Up+Left, got Up+F13"},
                      ParseCase{"key_takes_one", "key Up+Left", "script:1: unknown key Up+Left"}),
    ::pitlane::testing::CaseName());

TEST(ScriptKeys, ChordKeepsItsKeysInOrder) {
  const ParsedScript parsed = parse_script("hold Up+Left 2");
  ASSERT_EQ(parsed.script.commands.size(), 1u);
  const std::vector<int> want = {static_cast<int>(KeyCode::UpArrow), static_cast<int>(KeyCode::LeftArrow)};
  EXPECT_EQ(parsed.script.commands[0].key_codes, want);
  EXPECT_DOUBLE_EQ(parsed.script.commands[0].seconds, 2.0);
}

// --- Stepping a frame at a time (the browser) --------------------------------------------------

// Frames counted include the start pass that a first command other than a wait gets.
struct StepCase {
  const char* name;
  const char* script;
  int status;
  long frames;
};

class ScriptStepTest : public ::testing::TestWithParam<StepCase> {};

// The browser plays a script a frame at a time; the desktop runs it at once. Both must step the
// same frames and end with the same status.
TEST_P(ScriptStepTest, AdvanceStepsTheFramesRunSteps) {
  const StepCase& c = GetParam();
  ParsedScript parsed = parse_script(c.script);
  ASSERT_EQ(parsed.error, "");

  World whole;
  std::ostringstream whole_errors;
  ScriptRunner all_at_once(whole.rt(), 1.0 / 60.0, whole_errors);
  long whole_frames = 0;
  all_at_once.set_frame_observer([&] { ++whole_frames; });
  EXPECT_EQ(all_at_once.run(parsed.script), c.status);
  EXPECT_EQ(whole_frames, c.frames);

  World stepped;
  std::ostringstream stepped_errors;
  ScriptRunner one_by_one(stepped.rt(), 1.0 / 60.0, stepped_errors);
  long observed = 0;
  one_by_one.set_frame_observer([&] { ++observed; });
  one_by_one.begin(parsed.script);
  long calls = 0;
  std::optional<int> status;
  while (!(status = one_by_one.advance())) {
    ++calls;
    ASSERT_EQ(observed, calls) << "each call that goes on steps exactly one frame";
    ASSERT_LE(calls, c.frames + 1);
  }
  EXPECT_EQ(*status, c.status);
  EXPECT_EQ(calls, c.frames);
  EXPECT_EQ(one_by_one.advance(), status) << "an ended script keeps its status";
  EXPECT_EQ(observed, c.frames);
  EXPECT_EQ(stepped_errors.str(), whole_errors.str());
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptStepTest,
                         ::testing::Values(StepCase{"wait_one_second", "wait 1\n", 0, 60},
                                           StepCase{"frames_then_key", "frames 5\nkey Space\n", 0, 7},
                                           StepCase{"hold_half_a_second", "hold Up 0.5\n", 0, 31},
                                           StepCase{"hold_for_no_time", "hold Up 0\nframes 1\n", 0, 2},
                                           StepCase{"quit_ends_early", "frames 3\nquit\nframes 100\n", 0, 3},
                                           StepCase{"failed_expectation_stops",
                                                    "frames 2\nexpect-time-scale 0.5\nframes 9\n", 1, 2},
                                           StepCase{"empty_script", "", 0, 0}),
                         [](const ::testing::TestParamInfo<StepCase>& p) { return std::string(p.param.name); });

// `key` holds the key down in the next frame and lets go in the one after; `hold` lets go once
// its frames have run, stepped one by one as in the browser. (The first frame is the start pass
// a command other than a wait gets before it runs.)
TEST(ScriptStep, KeysAreDownForTheirFramesOnly) {
  ParsedScript parsed = parse_script("key Space\nhold Up 0.05\nframes 1\n");
  ASSERT_EQ(parsed.error, "");
  World world;
  std::ostringstream errors;
  ScriptRunner runner(world.rt(), 1.0 / 60.0, errors);
  std::vector<std::string> seen;
  runner.set_frame_observer([&] {
    const Input& in = world->input();
    seen.push_back(std::string(in.get_key(KeyCode::Space) ? "S" : "-") + (in.get_key(KeyCode::UpArrow) ? "U" : "-"));
  });
  runner.begin(parsed.script);
  while (!runner.advance()) {
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"--", "S-", "--", "-U", "-U", "-U", "--"}));
}

// A host that steps the script sees which command is in progress, frames included.
TEST(ScriptStep, LineIsTheCommandInProgress) {
  ParsedScript parsed = parse_script("# a comment\nframes 2\n\nkey Space\n");
  ASSERT_EQ(parsed.error, "");
  World world;
  std::ostringstream errors;
  ScriptRunner runner(world.rt(), 1.0 / 60.0, errors);
  runner.begin(parsed.script);
  EXPECT_EQ(runner.line(), 0);
  std::vector<int> lines;
  while (!runner.advance()) lines.push_back(runner.line());
  EXPECT_EQ(lines, (std::vector<int>{2, 2, 4, 4}));
  EXPECT_EQ(runner.line(), 0);
}

}  // namespace
}  // namespace pitlane::app
