/*
 * Checks a component's delayed and repeating calls, and what disabling it does to its frame
 * callbacks and routines. The invoke tests share one fixture: they schedule lambdas that note
 * their runs in a journal or a counter, move the world on with run_seconds() and compare. Time
 * passes only when a test advances the world, so the results do not depend on the machine's speed.
 */
#include "platform/engine/component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/runtime.h"
#include "support/probe.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::Probe;
using testing::World;

struct Host : Component {};

class InvokeTest : public ::testing::Test {
 protected:
  // The frame of zero length gets host through its first frame before any game time has passed.
  InvokeTest() : host(world->create_object("Host").add_component<Host>()) { world.frame(0); }
  // The order of these members matters: host is taken from world and so must come after it, and
  // journal comes first so that it outlives the world whose pending calls refer to it.
  Journal journal;
  World world;
  Host& host;
};

TEST_F(InvokeTest, InvokeRunsOnceAfterItsDelayInScaledTime) {
  host.invoke(
      "Go", [&] { journal.push_back("go"); }, 1.0f);
  EXPECT_TRUE(host.is_invoking("Go"));
  world.run_seconds(0.5);
  world->set_time_scale(0);
  world.run_seconds(3);
  EXPECT_TRUE(journal.empty()) << "a delayed call counts scaled time";
  world->set_time_scale(1);
  // 0.5 s before the pause and 0.51 s after it make 1.01 s of scaled time, just past the delay of
  // 1 s.
  world.run_seconds(0.51);
  EXPECT_THAT(journal, ElementsAre("go"));
  EXPECT_FALSE(host.is_invoking("Go"));
  world.run_seconds(2);
  EXPECT_THAT(journal, ElementsAre("go"));
}

struct RepeatCase {
  const char* name;
  float first;
  float period;
  double run;
  int calls;
};

class InvokeRepeating : public InvokeTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(InvokeRepeating, CallsFirstAfterItsDelayThenEveryPeriod) {
  const RepeatCase& c = GetParam();
  int calls = 0;
  host.invoke_repeating(
      "Tick", [&] { ++calls; }, c.first, c.period);
  world.run_seconds(c.run, 0.01f);
  EXPECT_EQ(calls, c.calls);
}

// ThreeCalls is due at 1, 1.5 and 2 s, all within 2.005 s. In KeepsItsSchedule the 67th call is
// due at 0.005 + 66 * 0.015 = 0.995 s; timed from the frame each call ran in, calls would come
// every 0.02 s and number about 50.
INSTANTIATE_TEST_SUITE_P(Cases, InvokeRepeating,
                         ::testing::Values(RepeatCase{"NotYet", 1, 0.5f, 0.995, 0},
                                           RepeatCase{"FirstOnly", 1, 0.5f, 1.2, 1},
                                           RepeatCase{"ThreeCalls", 1, 0.5f, 2.005, 3},
                                           RepeatCase{"RightAway", 0, 0.25f, 1.005, 5},
                                           // Due times follow the first call, not the frame each
                                           // call happened to run in, so a count does not drift.
                                           RepeatCase{"KeepsItsSchedule", 0.005f, 0.015f, 0.995, 67}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(InvokeTest, CancelInvokeStopsTheNamedCallOrEveryCall) {
  host.invoke_repeating(
      "A", [&] { journal.push_back("a"); }, 0.1f, 0.1f);
  host.invoke_repeating(
      "B", [&] { journal.push_back("b"); }, 0.1f, 0.1f);
  host.invoke(
      "C", [&] { journal.push_back("c"); }, 0.5f);
  world.run_seconds(0.15);
  host.cancel_invoke("A");
  EXPECT_FALSE(host.is_invoking("A"));
  EXPECT_TRUE(host.is_invoking("B"));
  world.run_seconds(0.1);
  EXPECT_THAT(journal, ElementsAre("a", "b", "b"));
  // Without a name it cancels everything: the repeating B, and C, which is not due until 0.5 s.
  host.cancel_invoke();
  world.run_seconds(1);
  EXPECT_THAT(journal, ElementsAre("a", "b", "b"));
  EXPECT_FALSE(host.is_invoking(""));
}

TEST_F(InvokeTest, ARepeatingCallMayCancelItselfOrScheduleAnother) {
  int ticks = 0;
  host.invoke_repeating(
      "Tick",
      [&] {
        if (++ticks == 3) {
          // Cancels the call that is running at this moment. The lambda still uses its captures
          // afterwards, so it must stay alive until it returns.
          host.cancel_invoke("Tick");
          host.invoke(
              "After", [&] { journal.push_back("after"); }, 0.1f);
        }
      },
      0.1f, 0.1f);
  world.run_seconds(1);
  EXPECT_EQ(ticks, 3);
  EXPECT_THAT(journal, ElementsAre("after"));
}

TEST_F(InvokeTest, InvokesSurviveDeactivationAndEndWithTheComponent) {
  auto& o = world->create_object("O");
  auto& c = o.add_component<Host>();
  c.invoke_repeating(
      "Tick", [&] { journal.push_back("tick"); }, 0.1f, 0.1f);
  // Comes before the first call is due, so both ticks, at 0.1 and 0.2 s, fall on an inactive
  // object.
  o.set_active(false);
  world.run_seconds(0.25);
  EXPECT_THAT(journal, ElementsAre("tick", "tick"));
  world->destroy(o);  // gone at the end of the next frame, before the third call is due
  world.run_seconds(1);
  EXPECT_THAT(journal, ElementsAre("tick", "tick"));
}

TEST(ComponentEnabled, ADisabledComponentGetsNoFrameCallsButItsRoutinesGoOn) {
  Journal journal;
  World world;
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  int resumes = 0;
  // The counter is passed as a parameter, not captured: parameters are copied into the coroutine's
  // frame, while the lambda is a temporary that is gone after this statement.
  probe.start_routine([](int* n) -> Routine {
    for (;;) {
      co_await next_frame();
      ++*n;
    }
  }(&resumes));
  world.frame();
  // One frame ran enabled, so updates stays at 1, while the routine resumes in all 1 + 3 = 4
  // frames.
  probe.set_enabled(false);
  EXPECT_FALSE(probe.is_active_and_enabled());
  world.run_frames(3);
  EXPECT_EQ(probe.updates, 1);
  EXPECT_EQ(probe.late_updates, 1);
  EXPECT_EQ(resumes, 4);
  probe.set_enabled(true);
  // Enabling twice counts once: enables goes from 1 to 2, and start does not run again.
  probe.set_enabled(true);
  world.frame();
  EXPECT_EQ(probe.updates, 2);
  EXPECT_EQ(probe.enables, 2);
  EXPECT_EQ(probe.starts, 1);
}

}  // namespace
}  // namespace pitlane
