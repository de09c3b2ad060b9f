#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "platform/engine/input.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

using testing::World;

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
                                           StepCase{"hold_half_a_second", "hold Up 0.5\n", 0, 30},
                                           StepCase{"hold_for_no_time", "hold Up 0\nframes 1\n", 0, 1},
                                           StepCase{"quit_ends_early", "frames 3\nquit\nframes 100\n", 0, 3},
                                           StepCase{"failed_expectation_stops",
                                                    "frames 2\nexpect-time-scale 0.5\nframes 9\n", 1, 2},
                                           StepCase{"empty_script", "", 0, 0}),
                         [](const ::testing::TestParamInfo<StepCase>& p) { return std::string(p.param.name); });

// `key` holds the key down in the next frame and lets go in the one after; `hold` lets go once
// its frames have run, stepped one by one as in the browser.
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
  EXPECT_EQ(seen, (std::vector<std::string>{"S-", "--", "-U", "-U", "-U", "--"}));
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
