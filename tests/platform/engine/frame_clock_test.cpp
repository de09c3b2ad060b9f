// The frame's clocks move before its first callback, so every callback of a frame reads that
// frame's time and a wait started in any of them is measured from it. Frames of 1/64 s keep
// every sum exact in binary, so the frame a wait ends in is checked exactly.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/probe.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::Journal;
using testing::Probe;
using testing::World;

constexpr float kFrame = 1.0f / 64.0f;

// Where a wait is started: in one of the frame's callbacks, or between two frames (a click).
enum class Site { Start, FixedUpdate, Update, LateUpdate, BetweenFrames };

struct WaitCase {
  const char* name;
  Site site;
  bool invoke;  // an invoke instead of a routine's wait
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// Starts its timer once, in the callback of `site`, in the first frame at or after `arm_frame`
// that calls it, and notes the frame the timer was started in and the frame it ended in.
class Timer : public Component {
 public:
  Site site = Site::Update;
  bool use_invoke = false;
  std::int64_t arm_frame = 0;
  float seconds = 1.0f;
  std::optional<std::int64_t> started_in, ended_in;

  void start() override { maybe_arm(Site::Start); }
  void fixed_update() override { maybe_arm(Site::FixedUpdate); }
  void update() override { maybe_arm(Site::Update); }
  void late_update() override { maybe_arm(Site::LateUpdate); }

  void arm() {
    started_in = runtime().time().frame_count;
    if (use_invoke) {
      invoke(
          "end", [this] { ended_in = runtime().time().frame_count; }, seconds);
    } else {
      start_routine(wait_then_note());
    }
  }

 private:
  void maybe_arm(Site here) {
    if (started_in || here != site || runtime().time().frame_count < arm_frame) return;
    arm();
  }
  Routine wait_then_note() {
    co_await wait_seconds(seconds);
    ended_in = runtime().time().frame_count;
  }
};

class FrameClockWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FrameClockWaits, AOneSecondWaitEndsSixtyFourFramesAfterTheFrameItWasStartedIn) {
  const WaitCase c = GetParam();
  World world;
  Timer& timer = world->create_object("T").add_component<Timer>();
  timer.site = c.site;
  timer.use_invoke = c.invoke;
  timer.arm_frame = c.site == Site::Start ? 0 : 10;
  world.run_frames(10, kFrame);
  if (c.site == Site::BetweenFrames) timer.arm();  // after frame 10, before frame 11
  world.run_frames(100, kFrame);
  ASSERT_TRUE(timer.started_in.has_value());
  ASSERT_TRUE(timer.ended_in.has_value());
  // A wait started between frames counts from the last frame that ran: it is the time the
  // player saw when clicking.
  EXPECT_EQ(*timer.ended_in - *timer.started_in, 64) << "started in frame " << *timer.started_in;
}

INSTANTIATE_TEST_SUITE_P(Sites, FrameClockWaits,
                         ::testing::Values(WaitCase{"RoutineFromStart", Site::Start, false},
                                           WaitCase{"RoutineFromFixedUpdate", Site::FixedUpdate, false},
                                           WaitCase{"RoutineFromUpdate", Site::Update, false},
                                           WaitCase{"RoutineFromLateUpdate", Site::LateUpdate, false},
                                           WaitCase{"RoutineBetweenFrames", Site::BetweenFrames, false},
                                           WaitCase{"InvokeFromStart", Site::Start, true},
                                           WaitCase{"InvokeFromFixedUpdate", Site::FixedUpdate, true},
                                           WaitCase{"InvokeFromUpdate", Site::Update, true},
                                           WaitCase{"InvokeFromLateUpdate", Site::LateUpdate, true},
                                           WaitCase{"InvokeBetweenFrames", Site::BetweenFrames, true}),
                         [](const ::testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

TEST(FrameClock, EveryCallbackOfAFrameReadsThatFramesTime) {
  Journal journal;
  World world;
  Probe& probe = world->create_object("P").add_component<Probe>(journal);
  std::vector<double> seen;
  const auto note = [&](Probe& p) { seen.push_back(p.runtime().time().time); };
  probe.on_start = note;
  probe.on_update = note;
  probe.on_late_update = note;
  world.run_frames(3, kFrame);
  // Frame 1: start, update, late update; frames 2 and 3: update, late update.
  EXPECT_THAT(
      seen, ::testing::ElementsAre(1 * kFrame, 1 * kFrame, 1 * kFrame, 2 * kFrame, 2 * kFrame, 3 * kFrame, 3 * kFrame));
}

TEST(FrameClock, AScaleSetDuringAFrameCountsFromTheNextFrame) {
  Journal journal;
  World world;
  Probe& probe = world->create_object("P").add_component<Probe>(journal);
  world.run_frames(4, kFrame);
  probe.on_update = [](Probe& p) { p.runtime().set_time_scale(0.5f); };
  world.frame(kFrame);  // the fifth frame began at scale 1
  EXPECT_EQ(world->time().time, 5 * kFrame);
  probe.on_update = nullptr;
  world.frame(kFrame);
  EXPECT_EQ(world->time().time, 5 * kFrame + 0.5f * kFrame);
  EXPECT_EQ(world->time().delta_time, 0.5f * kFrame);
}

TEST(FrameClock, AWaitStartedAtTimeScaleZeroHoldsUntilTimeRunsAgain) {
  World world;
  Timer& timer = world->create_object("T").add_component<Timer>();
  timer.arm_frame = 2;
  world.run_frames(1, kFrame);
  world->set_time_scale(0.0f);
  world.run_frames(200, kFrame);
  ASSERT_TRUE(timer.started_in.has_value());
  EXPECT_FALSE(timer.ended_in.has_value());
  world->set_time_scale(1.0f);
  world.run_frames(100, kFrame);
  ASSERT_TRUE(timer.ended_in.has_value());
  EXPECT_EQ(*timer.ended_in, 201 + 64) << "64 running frames after time started again in frame 202";
}

}  // namespace
}  // namespace pitlane
