/*
 * Checks the tween service: moves, delays, easings and sequences that advance as the world steps
 * frames in scaled time. Making a tween only queues it; later frames move the target and then run
 * its completion callback. Appending a new tween to a sequence hands it over, so the sequence
 * drives it from then on. The tests also pin down how tweens end early, through a destroyed target
 * or linked object, a kill, a scene change or a callback that throws. Callbacks append to a shared
 * list of events, so both their order and their absence can be checked.
 */
#include "platform/tween/tweens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::World;

class TweensTest : public ::testing::Test {
 protected:
  // Relies on world being declared before target, because members are built in declaration order.
  TweensTest() : target(world->create_object("Coin")) {}
  Tweens& tweens() { return world->service<Tweens>(); }
  float x() const { return target.transform().position().x; }
  // Frames of 1/20 s, so times land on frame boundaries.
  void run(double seconds) { world.run_seconds(seconds, kStep); }
  static constexpr float kStep = 0.05f;

  World world;
  GameObject& target;
  std::vector<std::string> events;
};

TEST_F(TweensTest, EasingsFollowTheirCurvesAndLandExactlyOnTheTarget) {
  struct Case {
    Ease ease;
    float at_half;  // progress 0.5 of a move from 0 to 10
  };
  // Out-back with overshoot 1.70158: 1 + (p-1)^2 * ((s+1)(p-1) + s) at p = 0.5.
  const Case cases[] = {{Ease::Linear, 5.0f}, {Ease::OutBack, 10.0f * 1.0876975f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    // Both easings share one target, so it goes back to the start before each move.
    target.transform().set_position({0, 0, 0});
    int completions = 0;
    tweens().move(target.transform(), {10, 0, 0}, 1.0f).set_ease(c.ease).on_complete([&] { ++completions; });
    float highest = 0;
    // 30 frames are 1.5 s, half a second beyond the move, so a second completion or a drift off
    // the target would show.
    for (int frame = 0; frame < 30; ++frame) {
      world.frame(kStep);
      highest = std::max(highest, x());
      // Frame 9 is the tenth step, so 0.5 s have passed. For out-back the curve gives 1 + 0.25 *
      // (2.70158 * -0.5 + 1.70158) = 1.0876975, which puts x near 10.877.
      if (frame == 9) {
        EXPECT_NEAR(x(), c.at_half, 1e-3);
      }
    }
    EXPECT_EQ(x(), 10.0f) << "lands exactly, not within rounding";
    EXPECT_EQ(completions, 1);
    if (c.ease == Ease::OutBack) {
      // The peak, near progress 0.58, falls between two frames. The frame at 0.6 gives 1 + 0.16 *
      // 0.620948, about 1.099, so the highest x seen is about 10.99 and the bound sits a little
      // below that.
      EXPECT_GT(highest, 10.9f) << "out-back overshoots by about a tenth";
    } else {
      EXPECT_EQ(highest, 10.0f);
    }
  }
}

TEST_F(TweensTest, ALandingIsExactWhereStartPlusDistanceRoundsAway) {
  // 100.3 + (0.1 - 100.3) is not 0.1 in single precision; a curve's last value would miss.
  const float from = 100.3f, to = 0.1f;
  // Guards the test itself: with numbers that happened to round back to the target, the exact
  // check below would prove nothing.
  ASSERT_NE(from + (to - from), to);
  target.transform().set_position({from, 0, 0});
  tweens().move(target.transform(), {to, 0, 0}, 0.3f).set_ease(Ease::OutBack);
  run(0.5);
  EXPECT_EQ(x(), to);
}

TEST_F(TweensTest, AWorldMoveOfAChildReachesTheWorldTarget) {
  GameObject& parent = world->create_object("Parent");
  parent.transform().set_position({100, 0, 0});
  target.transform().set_parent(&parent.transform(), false);
  tweens().move(target.transform(), {0, 5, 0}, 0.2f);
  run(0.3);
  EXPECT_EQ(target.transform().position().y, 5.0f);
  // The move is given in world space, so world x = 0 under a parent at 100 needs a local x of
  // -100.
  EXPECT_NEAR(target.transform().local_position().x, -100.0f, 1e-4);
}

TEST_F(TweensTest, ADelayHoldsAndTheMoveStartsFromWhereTheTargetIsThen) {
  target.transform().set_local_position({1, 2, 3});
  tweens().move_local_x(target.transform(), 11.0f, 1.0f).set_delay(0.5f).on_complete([&] {
    events.emplace_back("done");
  });
  run(0.25);
  EXPECT_EQ(target.transform().local_position(), (Vec3{1, 2, 3})) << "nothing moves during the delay";
  target.transform().set_local_position({-9, 7, 8});  // moved by something else meanwhile
  // The delay ends on this frame boundary with no time left over, so x still holds the value set
  // from outside.
  run(0.25);
  EXPECT_EQ(target.transform().local_position().x, -9.0f);
  // The start is read when the delay ends. Had it been read when the tween was made, x would now
  // be halfway from 1 to 11, at 6, instead of at 1.
  run(0.5);
  EXPECT_NEAR(target.transform().local_position().x, 1.0f, 1e-3) << "halfway from -9 to 11";
  EXPECT_EQ(target.transform().local_position().y, 7.0f) << "a local-x move leaves y and z alone";
  EXPECT_EQ(target.transform().local_position().z, 8.0f);
  EXPECT_TRUE(events.empty());
  run(0.5);
  EXPECT_EQ(target.transform().local_position(), (Vec3{11, 7, 8}));
  EXPECT_THAT(events, ElementsAre("done"));
}

TEST_F(TweensTest, ASequencePlaysItsPartsInOrderAndCompletesOnce) {
  auto& seq = tweens().sequence();
  // The part is made as a tween of its own and then taken over by append, which is why the active
  // count below is 1 and not 3.
  seq.append(tweens().move(target.transform(), {10, 0, 0}, 0.5f).on_complete([&] { events.emplace_back("first"); }));
  seq.append_interval(0.25f);
  seq.append(tweens().move(target.transform(), {10, 10, 0}, 0.5f).on_complete([&] { events.emplace_back("second"); }));
  seq.on_complete([&] { events.emplace_back("sequence"); });
  EXPECT_DOUBLE_EQ(seq.total_seconds(), 1.25);
  EXPECT_EQ(tweens().active_count(), 1u) << "the parts belong to the sequence";

  run(0.5);
  EXPECT_EQ(target.transform().position(), (Vec3{10, 0, 0}));
  EXPECT_THAT(events, ElementsAre("first"));
  run(0.2);
  EXPECT_EQ(target.transform().position().y, 0.0f) << "the interval holds";
  // 1.0 s in total. The second part began at 0.5 + 0.25 = 0.75 s, so it is 0.25 s into its 0.5 s
  // and y is 5.
  run(0.3);
  EXPECT_NEAR(target.transform().position().y, 5.0f, 1e-3);
  run(0.2);
  EXPECT_THAT(events, ElementsAre("first"));
  // Reaches 1.25 s, the full length. The last part's callback runs before the sequence's own, in
  // the same frame.
  run(0.05);
  EXPECT_THAT(events, ElementsAre("first", "second", "sequence"));
  run(1.0);
  EXPECT_THAT(events, ElementsAre("first", "second", "sequence")) << "completion runs once";
  EXPECT_EQ(tweens().active_count(), 0u);
}

TEST_F(TweensTest, TimeLeftOverByOnePartFlowsIntoTheNext) {
  auto& seq = tweens().sequence();
  seq.append(tweens().move(target.transform(), {3, 0, 0}, 0.3f));
  seq.append(tweens().move(target.transform(), {3, 3, 0}, 0.3f));
  // 0.25 s of the first part's 0.3 s. The next frame uses the last 0.05 s and passes 0.2 s on, so
  // y reaches 3 * 0.2 / 0.3 = 2.
  world.frame(0.25f);
  world.frame(0.25f);  // 0.2 s into the second part
  EXPECT_EQ(x(), 3.0f);
  EXPECT_NEAR(target.transform().position().y, 2.0f, 1e-4);
}

TEST_F(TweensTest, NothingMovesOrCompletesWhileTimeIsStopped) {
  GameObject& other = world->create_object("Other");
  tweens().move(target.transform(), {10, 0, 0}, 1.0f).on_complete([&] { events.emplace_back("move"); });
  tweens().move(other.transform(), {5, 0, 0}, 0.0f).on_complete([&] { events.emplace_back("jump"); });
  run(0.5);
  ASSERT_THAT(events, ElementsAre("jump"));
  const float paused_at = x();
  world->set_time_scale(0);
  // Queued while the time scale is 0, so it stays pending through the 3 s below and completes once
  // time runs again.
  tweens().move_local(other.transform(), {0, 0, 9}, 0.0f).on_complete([&] { events.emplace_back("stopped jump"); });
  run(3.0);
  EXPECT_EQ(x(), paused_at);
  EXPECT_EQ(other.transform().position().z, 0.0f) << "even a zero-length move waits for time to run";
  EXPECT_THAT(events, ElementsAre("jump"));
  world->set_time_scale(0.5f);
  // run counts unscaled seconds, so 0.5 s at half speed advances the tweens by 0.25 s, a quarter
  // of the 10 units.
  run(0.5);
  EXPECT_NEAR(x(), paused_at + 2.5f, 1e-3) << "half speed at time scale 0.5";
  world->set_time_scale(1);
  // The move has now had 0.5 + 0.25 + 0.5 = 1.25 s of scaled time, enough to finish its 1 s.
  run(0.5);
  EXPECT_THAT(events, ElementsAre("jump", "stopped jump", "move"));
}

TEST_F(TweensTest, DestroyingTheTargetKillsItsTweensWithoutCallbacks) {
  tweens().move(target.transform(), {10, 0, 0}, 1.0f).on_complete([&] { events.emplace_back("move"); });
  auto& seq = tweens().sequence();
  seq.append(tweens().move(target.transform(), {0, 10, 0}, 0.1f).on_complete([&] { events.emplace_back("part"); }));
  seq.on_complete([&] { events.emplace_back("sequence"); });
  GameObject& bystander = world->create_object("Bystander");
  tweens().move(bystander.transform(), {1, 0, 0}, 1.0f).on_complete([&] { events.emplace_back("bystander"); });
  // One frame leaves both the 1 s move and the 0.1 s part unfinished, so neither has completed
  // when the target goes.
  run(0.05);
  world->destroy_immediate(target);
  run(2.0);  // under ASan: a tween that touched the dead object would be caught here
  EXPECT_THAT(events, ElementsAre("bystander"));
  EXPECT_EQ(tweens().active_count(), 0u);
}

TEST_F(TweensTest, ADeferredDestroyAndASceneLoadEndTheTweensToo) {
  world.scene("Shop", [&](Runtime& rt) {
    GameObject& coin = rt.create_object("Coin");
    auto& seq = rt.service<Tweens>().sequence();
    seq.append(rt.service<Tweens>().move(coin.transform(), {500, 0, 0}, 0.5f));
    seq.on_complete([&] { events.emplace_back("shop coin"); });
  });
  world.scene("Menu", [](Runtime&) {});
  world.load("Shop");  // also ends the fixture's own target: it belonged to the old scene
  // target refers to an object of the scene just left, so the test works with new objects from
  // here on.
  GameObject& mover = world->create_object("Mover");
  tweens().move(mover.transform(), {1, 0, 0}, 1.0f).on_complete([&] { events.emplace_back("deferred"); });
  world.frame(kStep);
  // destroy is deferred, unlike destroy_immediate, so a frame has to pass before the mover's tween
  // is gone from the count.
  world->destroy(mover);
  world.frame(kStep);
  EXPECT_EQ(tweens().active_count(), 1u) << "only the shop's coin is still flying";
  world->load_scene_now("Menu");
  run(2.0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(tweens().active_count(), 0u);
}

TEST_F(TweensTest, ALinkedObjectEndsTheTweenWhenItGoes) {
  GameObject& owner = world->create_object("shiny");
  // The tween moves target but is tied to owner as well, so it ends with owner although target
  // lives on.
  tweens().move(target.transform(), {1, 0, 0}, 0.5f).set_link(owner).on_complete([&] { events.emplace_back("x"); });
  run(0.1);
  world->destroy_immediate(owner);
  run(1.0);
  EXPECT_TRUE(events.empty());
  EXPECT_GT(x(), 0.0f);
  EXPECT_LT(x(), 1.0f) << "stopped where it was";
}

TEST_F(TweensTest, KillByTargetStopsOnlyThatTargetsTweensWithoutCallbacks) {
  GameObject& other = world->create_object("Other");
  tweens().move(target.transform(), {10, 0, 0}, 1.0f).on_complete([&] { events.emplace_back("a"); });
  tweens().move_local(target.transform(), {0, 1, 0}, 1.0f).on_complete([&] { events.emplace_back("b"); });
  auto& seq = tweens().sequence();
  seq.append(tweens().move(other.transform(), {1, 0, 0}, 0.1f));
  seq.append(tweens().move(target.transform(), {2, 0, 0}, 0.1f));
  seq.on_complete([&] { events.emplace_back("seq"); });
  tweens().move(other.transform(), {0, 0, 1}, 1.0f).on_complete([&] { events.emplace_back("other"); });
  run(0.1);
  EXPECT_TRUE(tweens().is_tweening(target.transform()));
  // The 3 covers "a", "b" and the sequence, which ends as a whole because one part moves this
  // target, even though its first part moves other.
  EXPECT_EQ(tweens().kill(target.transform()), 3);
  EXPECT_FALSE(tweens().is_tweening(target.transform()));
  const float stopped_at = x();
  run(2.0);
  EXPECT_EQ(x(), stopped_at);
  EXPECT_THAT(events, ElementsAre("other"));
}

TEST_F(TweensTest, ACompletionThatDestroysItsTargetAtOnceIsSafe) {
  // The shop's coins destroy themselves when they arrive.
  auto& seq = tweens().sequence();
  seq.append(tweens().move(target.transform(), {1, 0, 0}, 0.1f));
  seq.on_complete([&] {
    events.emplace_back("arrived");
    world->destroy_immediate(target);
  });
  // Due in the same frame as the sequence but made after it. The sequence's callback has destroyed
  // the target by then, so this one is dropped and "later" never appears.
  tweens().move(target.transform(), {0, 0, 5}, 0.1f).on_complete([&] { events.emplace_back("later"); });
  run(1.0);
  EXPECT_THAT(events, ElementsAre("arrived"));
}

TEST_F(TweensTest, ACycleOfZeroLengthTweensStepsOncePerFrame) {
  // The shine sweep with no delay and no duration: each completion starts the next sweep.
  int sweeps = 0;
  // The lambda captures animate by reference to call itself again, so animate and sweeps must
  // outlive the frames that run the callbacks.
  std::function<void()> animate = [&] {
    tweens().move_local_x(target.transform(), 5.0f, 0.0f).on_complete([&] {
      ++sweeps;
      // Tweens made inside a callback wait for the next frame; otherwise this cycle would never
      // leave its first one. That frame then jumps to -5, moves to 5 and completes again, so x
      // ends each frame at 5.
      tweens().move_local_x(target.transform(), -5.0f, 0.0f);
      animate();
    });
  };
  animate();
  world.run_frames(10, kStep);
  EXPECT_EQ(sweeps, 10);
  EXPECT_EQ(x(), 5.0f);
}

TEST_F(TweensTest, AJumpQueuedBeforeADelayedSweepIsWhereTheSweepStarts) {
  // The shine sweep: on completion, jump to -offset at once, then sweep again after a delay.
  const float offset = 4.0f;
  int sweeps = 0;
  std::vector<float> starts;
  std::function<void()> animate = [&] {
    tweens().move_local_x(target.transform(), offset, 0.5f).set_delay(0.2f).on_complete([&] {
      ++sweeps;
      tweens().move_local_x(target.transform(), -offset, 0.0f);
      animate();
    });
  };
  target.transform().set_local_position({1, 0, 0});
  animate();
  // Delay and sweep take 0.7 s, or 14 frames, so 60 frames have room for four cycles but not for
  // five, which need 70.
  for (int frame = 0; frame < 60; ++frame) {
    const float before = target.transform().local_position().x;
    world.frame(kStep);
    const float after = target.transform().local_position().x;
    // Records where each sweep leaves from: x was at a resting place and then grew. The jump from
    // 4 to -4 is left out because x falls, and the delay because x does not change. Comparing
    // floats with == works here because landings are exact.
    if (before != after && (before == offset || before == -offset || before == 1.0f) && after > before) {
      starts.push_back(before);
    }
  }
  EXPECT_EQ(sweeps, 4) << "each cycle: 0.2 s delay, 0.5 s sweep, one frame for the jump";
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[0], 1.0f) << "the first sweep starts from the authored position";
  EXPECT_EQ(starts[1], -offset);
  EXPECT_EQ(starts[2], -offset);
}

TEST_F(TweensTest, OnlyANewTweenCanBeAppended) {
  Tween& started = tweens().move(target.transform(), {1, 0, 0}, 1.0f);
  run(0.1);
  auto& seq = tweens().sequence();
  // started has already been stepped, so append refuses it, logs an error and leaves the sequence
  // empty.
  seq.append(started);
  EXPECT_EQ(seq.part_count(), 0u);
  EXPECT_EQ(world.log().error_count(), 1u);
  Tween& fresh = tweens().move(target.transform(), {2, 0, 0}, 1.0f);
  seq.append(fresh);
  auto& other = tweens().sequence();
  // fresh has not run yet but already belongs to seq, so this is refused too and logs the second
  // error.
  other.append(fresh);
  EXPECT_EQ(seq.part_count(), 1u);
  EXPECT_EQ(other.part_count(), 0u) << "a part belongs to one sequence";
  EXPECT_EQ(world.log().error_count(), 2u);
}

TEST_F(TweensTest, AnEmptySequenceCompletesOnItsFirstStep) {
  tweens().sequence().on_complete([&] { events.emplace_back("empty"); });
  EXPECT_TRUE(events.empty()) << "not inside the call that made it";
  world.frame(kStep);
  EXPECT_THAT(events, ElementsAre("empty"));
}

TEST_F(TweensTest, ACompletionCallbackThatThrowsEndsOnlyItsTween) {
  GameObject& other = world->create_object("Other");
  // The tween reaches its target before the callback throws, so x is still expected at 10. The
  // single logged error shows that the callback is not tried again.
  tweens().move(target.transform(), {10, 0, 0}, 0.5f).on_complete([] { throw std::runtime_error("coin lost"); });
  tweens().move(other.transform(), {4, 0, 0}, 1.0f).on_complete([&] { events.emplace_back("other"); });
  run(1.5);
  EXPECT_EQ(x(), 10.0f);
  EXPECT_EQ(other.transform().position().x, 4.0f) << "the other tween kept moving after the fault";
  EXPECT_THAT(events, ElementsAre("other"));
  EXPECT_EQ(world.log().error_count(), 1u);
  EXPECT_TRUE(world.log().contains("a tween's completion callback threw: coin lost; the tween is ended"));
  tweens().move(target.transform(), {0, 0, 0}, 0.5f);
  run(1.0);
  EXPECT_EQ(x(), 0.0f) << "tweens made after the fault still run";
}

}  // namespace
}  // namespace pitlane
