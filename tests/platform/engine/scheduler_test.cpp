/*
 * Checks routines and delayed invokes by stepping a World's clock and comparing what was
 * journalled or recorded. A routine runs its first step inside start_routine, then sleeps until a
 * time, a frame or a condition lets it go on. The tests cover that timing, the order of waits that
 * share a due time, and the ways a routine ends: by finishing, being stopped, throwing or losing
 * its owner. Most waits use scaled time, so the length of a frame and the time scale both decide
 * the frame on which they resume.
 */
#include "platform/engine/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "platform/engine/routine.h"
#include "platform/engine/runtime.h"
#include "support/probe.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::Probe;
using testing::World;

// Counts how many routine frames were destroyed (a local of the coroutine lives in its frame).
struct FrameGuard {
  int* destroyed;
  // Runs when the coroutine frame is freed, be it by finishing or by being destroyed while
  // suspended, so the int must outlive the routine.
  ~FrameGuard() { ++*destroyed; }
};

// An empty component is enough to own routines and invokes, and it adds nothing to the journal
// itself.
struct Host : Component {};

class SchedulerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so world exists by the time host is made from it. The
  // frame of length zero lets the new object settle without using up time that a test measures.
  SchedulerTest() : host(world->create_object("Host").add_component<Host>()) { world.frame(0); }
  Journal journal;
  World world;
  Host& host;
};

// The name is taken by value so that the coroutine frame owns a copy: a reference to the temporary
// string made from a literal would dangle after the first wait. The journal stays a reference and
// must outlive the routine.
Routine steps(Journal& journal, std::string name, float seconds) {
  journal.push_back(name + " 1");
  co_await wait_seconds(seconds);
  journal.push_back(name + " 2");
}

TEST_F(SchedulerTest, TheFirstStepRunsInsideStartRoutine) {
  const RoutineId id = host.start_routine(steps(journal, "r", 1));
  EXPECT_THAT(journal, ElementsAre("r 1"));
  EXPECT_TRUE(world->scheduler().is_running(id));
}

TEST_F(SchedulerTest, ARoutineThatNeverWaitsEndsInsideStartRoutine) {
  auto once = [](Journal& j) -> Routine {
    j.push_back("ran");
    co_return;
  };
  const RoutineId id = host.start_routine(once(journal));
  EXPECT_THAT(journal, ElementsAre("ran"));
  // With nothing left to stop or ask about, the id comes back empty.
  EXPECT_FALSE(id);
  EXPECT_EQ(world->scheduler().live_routines(), 0u);
}

// The wait is in scaled seconds and dt in unscaled ones, so a frame moves the scaled clock by dt *
// time_scale. Half a second at half speed and 60 Hz gains 1/120 s a frame and takes about 60
// frames, one real second.
struct WaitCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  float seconds;
  float time_scale;
  float dt;
};

class SchedulerWait : public SchedulerTest, public ::testing::WithParamInterface<WaitCase> {};

// Reports through pointers into the test body, where negative starting values mean that the
// routine has not resumed yet.
Routine resume_and_read_clock(Runtime& rt, float seconds, double* resumed_at, std::int64_t* frame) {
  co_await wait_seconds(seconds);
  *resumed_at = rt.time().time;
  *frame = rt.time().frame_count;
}

TEST_P(SchedulerWait, AWaitResumesOnTheFirstFrameAtOrAfterItsScaledTime) {
  const WaitCase& c = GetParam();
  world->set_time_scale(c.time_scale);
  const double started = world->time().time;
  double resumed_at = -1;
  std::int64_t resumed_frame = -1;
  host.start_routine(resume_and_read_clock(world.rt(), c.seconds, &resumed_at, &resumed_frame));
  // The limit of 100 unscaled seconds keeps a wait that never ends from hanging the test.
  while (resumed_frame < 0 && world->time().unscaled_time < 100) {
    world.frame(c.dt);
    if (resumed_frame < 0) {
      // Still asleep after this frame, so the scaled clock must not have passed the due time;
      // otherwise the routine missed its frame.
      ASSERT_LT(world->time().time - started, c.seconds + 1e-9) << "due at frame " << world->time().frame_count;
    }
  }
  ASSERT_GE(resumed_frame, 0) << "never resumed";
  EXPECT_GE(resumed_at - started, c.seconds - 1e-6) << "the clock a resumed routine reads has reached its time";
  // A wait may overshoot by at most one frame of scaled time. A wait of 0.001 s at 60 Hz resumes
  // at about 0.0167 s, under the bound of about 0.0177 s.
  EXPECT_LT(resumed_at - started, c.seconds + c.dt * c.time_scale + 1e-6) << "resumed late";
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerWait,
                         ::testing::Values(WaitCase{"TwoSecondsAt60Hz", 2, 1, 1.0f / 60},
                                           WaitCase{"TwoSecondsInFixedFrames", 2, 1, 0.02f},
                                           WaitCase{"HalfSecondAtHalfSpeed", 0.5f, 0.5f, 1.0f / 60},
                                           WaitCase{"OneSecondAtDoubleSpeed", 1, 2, 1.0f / 30},
                                           WaitCase{"ShorterThanAFrame", 0.001f, 1, 1.0f / 60}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SchedulerTest, AWaitNeverResumesInTheFrameItWasCalledIn) {
  // Started during an update: even a wait of zero (or of less than the frame) goes on next frame.
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  std::int64_t called = -1, resumed = -1, next_frame_resumed = -1;
  probe.on_update = [&](Probe& self) {
    // Later updates would start more routines and overwrite the recorded frame numbers.
    if (self.updates != 1) return;
    called = world->time().frame_count;
    // State goes in as parameters, not captures: parameters are copied into the coroutine frame,
    // while captures would stay in the lambda object, a temporary that is gone by the time the
    // routine resumes.
    self.start_routine([](Runtime& rt, std::int64_t* out) -> Routine {
      co_await wait_seconds(0);
      *out = rt.time().frame_count;
    }(world.rt(), &resumed));
    self.start_routine([](Runtime& rt, std::int64_t* out) -> Routine {
      co_await next_frame();
      *out = rt.time().frame_count;
    }(world.rt(), &next_frame_resumed));
  };
  world.run_frames(4);
  EXPECT_EQ(resumed, called + 1);
  EXPECT_EQ(next_frame_resumed, called + 1);
}

TEST_F(SchedulerTest, NextFrameResumesOncePerFrame) {
  int resumes = 0;
  host.start_routine([](int* n) -> Routine {
    for (;;) {
      co_await next_frame();
      ++*n;
    }
  }(&resumes));
  world.run_frames(5);
  EXPECT_EQ(resumes, 5);
  world->set_time_scale(0);
  world.run_frames(3);
  EXPECT_EQ(resumes, 8) << "a frame wait is not a wait in scaled time";
}

TEST_F(SchedulerTest, WaitUntilChecksOnceAFrameAndGoesOnAtOnceWhenItAlreadyHolds) {
  int checks = 0;
  bool open = false;
  host.start_routine([](Journal& j, int* counter, bool* gate) -> Routine {
    co_await wait_until([] { return true; });
    j.push_back("already");
    // Copies the two pointers, not what they point to, so each check sees the current state of the
    // gate.
    co_await wait_until([=] {
      ++*counter;
      return *gate;
    });
    j.push_back("opened");
  }(journal, &checks, &open));
  EXPECT_THAT(journal, ElementsAre("already"));
  // The second condition may already have been tried while the routine was starting, so the counts
  // below are taken from this baseline.
  const int checks_at_start = checks;
  world.run_frames(4);
  EXPECT_EQ(checks - checks_at_start, 4);
  open = true;
  world.frame();
  EXPECT_THAT(journal, ElementsAre("already", "opened"));
  world.run_frames(3);
  // Four checks with the gate shut and one that found it open make 5; the three frames after that
  // add none.
  EXPECT_EQ(checks - checks_at_start, 5) << "an ended wait is not checked again";
}

TEST_F(SchedulerTest, EqualDueTimesRunFirstComeFirstServed) {
  // No frame runs between these calls, so the waits of 0.5 s get the same due time and only their
  // arrival can order them. The invoke sits between c and d to show that invokes and routines
  // share one order.
  for (const char* name : {"a", "b", "c"}) host.start_routine(steps(journal, name, 0.5f));
  host.invoke(
      "inv", [&] { journal.push_back("invoke"); }, 0.5f);
  host.start_routine(steps(journal, "d", 0.5f));
  host.start_routine(steps(journal, "early", 0.25f));
  journal.clear();
  world.run_seconds(1);
  EXPECT_THAT(journal, ElementsAre("early 2", "a 2", "b 2", "c 2", "invoke", "d 2"));
}

TEST_F(SchedulerTest, ScaledWaitsStandStillAtTimeScaleZero) {
  host.start_routine(steps(journal, "r", 1));
  world.run_seconds(0.5);
  world->set_time_scale(0);
  world.run_seconds(5);
  EXPECT_THAT(journal, ElementsAre("r 1"));
  world->set_time_scale(1);
  // 0.5 s before the freeze and 0.51 s after it make 1.01 scaled seconds, just past the wait of 1
  // s.
  world.run_seconds(0.51);
  EXPECT_THAT(journal, ElementsAre("r 1", "r 2"));
}

enum class Ending { Destroy, DestroyImmediate, Deactivate, DestroyComponent, SceneLoad };

class SchedulerEnding : public SchedulerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SchedulerEnding, RoutinesEndWithTheirObject) {
  world.scene("Other", [](Runtime&) {});
  auto& o = world->create_object("O");
  auto& c = o.add_component<Host>();
  int frames_destroyed = 0;
  c.start_routine([](Journal& j, int* destroyed) -> Routine {
    FrameGuard guard{destroyed};
    for (int i = 0;; ++i) {
      co_await wait_seconds(0.1f);
      j.push_back("tick");
    }
  }(journal, &frames_destroyed));
  // One tick falls at about 0.1 s and the next is due near 0.2 s, so the routine is suspended in a
  // wait when its owner goes.
  world.run_seconds(0.15);
  ASSERT_THAT(journal, ElementsAre("tick"));
  switch (GetParam()) {
    case Ending::Destroy:
      world->destroy(o);
      break;
    case Ending::DestroyImmediate:
      world->destroy_immediate(o);
      break;
    case Ending::Deactivate:
      o.set_active(false);
      break;
    case Ending::DestroyComponent:
      world->destroy_immediate(c);
      break;
    case Ending::SceneLoad:
      // The load is carried out at the end of the next frame, still ahead of the second tick.
      world->load_scene("Other");
      break;
  }
  world.run_seconds(1);
  EXPECT_THAT(journal, ElementsAre("tick"));
  EXPECT_EQ(frames_destroyed, 1) << "the routine's frame is freed, not left suspended";
  if (GetParam() == Ending::Deactivate) {
    o.set_active(true);
    world.run_seconds(1);
    EXPECT_THAT(journal, ElementsAre("tick")) << "a stopped routine does not come back";
  }
  EXPECT_EQ(world->scheduler().live_routines(), 0u);
}

std::string ending_name(const ::testing::TestParamInfo<Ending>& p) {
  // Indexed by the value of the enum, so the names must stay in the order of Ending, and a new
  // ending needs an entry here.
  constexpr const char* kNames[] = {"Destroy", "DestroyImmediate", "Deactivate", "DestroyComponent", "SceneLoad"};
  return kNames[static_cast<int>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerEnding,
                         ::testing::Values(Ending::Destroy, Ending::DestroyImmediate, Ending::Deactivate,
                                           Ending::DestroyComponent, Ending::SceneLoad),
                         ending_name);

TEST_F(SchedulerTest, ARoutineMayDestroyItsOwnObjectInsideAStep) {
  auto& o = world->create_object("O");
  auto& c = o.add_component<Host>();
  int frames_destroyed = 0;
  c.start_routine([](Runtime& rt, GameObject& self, int* destroyed) -> Routine {
    FrameGuard guard{destroyed};
    co_await wait_seconds(0.1f);
    // The step is still running in its own frame here, and a coroutine may be destroyed only while
    // suspended, so the frame has to last until the next wait.
    rt.destroy_immediate(self);
    co_await wait_seconds(0.1f);
  }(world.rt(), o, &frames_destroyed));
  world.run_seconds(0.5);
  EXPECT_EQ(frames_destroyed, 1);
  EXPECT_EQ(world->find("O"), nullptr);
}

TEST_F(SchedulerTest, StopRoutineEndsOnlyThatRoutine) {
  const RoutineId a = host.start_routine(steps(journal, "a", 0.5f));
  host.start_routine(steps(journal, "b", 0.5f));
  host.stop_routine(a);
  EXPECT_FALSE(world->scheduler().is_running(a));
  world.run_seconds(1);
  // Both first steps ran when the routines were started, so the stop shows only in the absence of
  // "a 2".
  EXPECT_THAT(journal, ElementsAre("a 1", "b 1", "b 2"));
}

TEST_F(SchedulerTest, ARoutineCanBeStartedOnlyOnce) {
  Routine r = steps(journal, "r", 0.1f);
  ASSERT_TRUE(r.valid());
  host.start_routine(std::move(r));
  EXPECT_FALSE(r.valid());  // NOLINT(bugprone-use-after-move): the point of the test
  // In debug builds the call must die with this message, in a child process that leaves this one
  // untouched. With NDEBUG the call simply runs here, and the checks below must still hold.
  EXPECT_DEBUG_DEATH(host.start_routine(std::move(r)), "a routine can be started once");
  world.run_seconds(0.2);
  EXPECT_THAT(journal, ElementsAre("r 1", "r 2"));
}

TEST_F(SchedulerTest, AnExceptionEndsItsRoutineWithALogLineAndOthersGoOn) {
  host.start_routine([]() -> Routine {
    co_await wait_seconds(0.1f);
    throw std::runtime_error("boom");
  }());
  // Due after the throw at 0.1 s, so its second step shows that the scheduler kept going.
  host.start_routine(steps(journal, "b", 0.2f));
  world.run_seconds(0.5);
  EXPECT_TRUE(world.log().contains("'Host' Host.routine threw: boom; the routine is ended"));
  EXPECT_THAT(journal, ElementsAre("b 1", "b 2"));
  EXPECT_EQ(world->scheduler().live_routines(), 0u);
}

TEST_F(SchedulerTest, ARoutineCannotStartOnAnInactiveObject) {
  auto& o = world->create_object("Sleeper");
  auto& c = o.add_component<Host>();
  o.set_active(false);
  const RoutineId id = c.start_routine(steps(journal, "r", 1));
  EXPECT_FALSE(id);
  // Calling steps runs none of its body; the first step belongs to start_routine, which refuses
  // here.
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(world.log().contains("Coroutine couldn't be started because the game object 'Sleeper' is inactive!"));
}

TEST_F(SchedulerTest, AWaitOfNaNSecondsNeverEndsAndDisturbsNoOtherWait) {
  std::vector<int> order;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 64; ++i) {
    // NaN compares false with every number, which would break the ordering of a queue sorted by
    // due time, so NaN waits are mixed in among real ones. The real delays shrink as i grows, from
    // 0.63 s for 1 to 0.02 s for 62, hence the descending order expected below.
    const float seconds = i % 3 == 0 ? nan : 0.01f * static_cast<float>(64 - i);
    host.start_routine([](std::vector<int>* out, int n, float s) -> Routine {
      co_await wait_seconds(s);
      out->push_back(n);
    }(&order, i, seconds));
    if (i % 5 == 0)
      host.invoke(
          "NaN", [&order] { order.push_back(-1); }, nan);
  }
  world.run_seconds(1);
  std::vector<int> expected;
  for (int i = 63; i >= 0; --i) {
    if (i % 3 != 0) expected.push_back(i);
  }
  EXPECT_EQ(order, expected);
}

TEST_F(SchedulerTest, TenThousandWaitsResumeInDueOrder) {
  // The queue must order by due time, not by arrival: start them in reverse.
  std::vector<int> order;
  for (int i = 9999; i >= 0; --i) {
    host.start_routine([](std::vector<int>* out, int n) -> Routine {
      co_await wait_seconds(0.0001f * static_cast<float>(n));
      out->push_back(n);
    }(&order, i));
  }
  world.run_seconds(1.1);
  // Checked first because a list with lost entries could still be sorted. The last wait is due at
  // 0.9999 s, inside the 1.1 s that were run.
  ASSERT_EQ(order.size(), 10000u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
}  // namespace pitlane
