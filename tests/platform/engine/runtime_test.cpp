/*
 * Checks the runtime's frame loop: when lifecycle calls run, how destruction is deferred, how
 * fixed steps build up, what searches find and which runtime is current. Most tests attach Probe
 * components that write their calls into a Journal, advance a World by frames of chosen length,
 * and compare the journal or the probe's counters. Entries pile up until the test clears the
 * journal, so each comparison covers what happened since the last clear. A first frame is often
 * run just to get the starts out of the way.
 */
#include "platform/engine/runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "support/probe.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Journal;
using testing::lifecycle;
using testing::position;
using testing::Probe;
using testing::without_fixed;
using testing::World;

// --- lifecycle -------------------------------------------------------------------------------

TEST(RuntimeLifecycle, EveryAwakeOfASceneRunsBeforeAnyStartAndStartsWaitForTheNextFrame) {
  // Declared before the World so that it outlives it: components still get on_destroy when a
  // runtime ends, and probes write to the journal.
  Journal journal;
  World world;
  world.scene("Level", [&](Runtime& rt) {
    auto& a = rt.create_object("A");
    a.add_component<Probe>(journal);
    // Fields set after add_component are seen by awake: awake is held until the build ends.
    auto& b = rt.create_object("B", &a.transform());
    auto& pb = b.add_component<Probe>(journal);
    // C is created only after this hook is set, so finding it from B's awake proves that the whole
    // scene was built first.
    pb.on_awake = [&journal](Probe&) {
      journal.push_back("B sees C: " + std::to_string(Runtime::current().find("C") != nullptr));
    };
    rt.create_object("C").add_component<Probe>(journal);
  });
  // Loading runs awake and on_enable but no start. Each on_enable directly follows the awake of
  // its own component; it does not wait for the other awakes.
  world.load("Level");
  EXPECT_THAT(journal,
              ElementsAre("A.awake", "A.on_enable", "B.awake", "B sees C: 1", "B.on_enable", "C.awake", "C.on_enable"));
  journal.clear();
  world.frame();
  EXPECT_THAT(lifecycle(journal), ElementsAre("A.start", "B.start", "C.start"));
}

TEST(RuntimeLifecycle, StartRunsOnceBeforeTheFirstUpdateInTheFirstFrameTheObjectIsActive) {
  Journal journal;
  World world;
  auto& holder = world->create_object("Holder");
  auto& o = world->create_object("O");
  // Switched off before the probe is added, since on an active object awake would not wait for a
  // later activation.
  o.set_active(false);
  auto& probe = o.add_component<Probe>(journal);
  probe.note_frames = true;
  world.run_frames(3);
  EXPECT_THAT(journal, IsEmpty()) << "nothing runs on an inactive object, not even awake";

  // Activated during an update: awake and on_enable at once, start in the next frame.
  auto& trigger = holder.add_component<Probe>(journal, "T");
  trigger.on_update = [&](Probe& self) {
    // The counter already includes the update now running, so 1 means the first one.
    if (self.updates == 1) o.set_active(true);
  };
  world.frame();  // T starts and updates; O wakes inside T's update
  // T's own update is missing from the list because note_frames was set on the other probe only.
  EXPECT_THAT(journal, ElementsAre("T.awake", "T.on_enable", "T.start", "O.awake", "O.on_enable"));
  EXPECT_EQ(probe.updates, 0);
  journal.clear();
  world.frame();
  // A frame of default length need not contain a fixed step, so fixed updates are kept out of the
  // comparison.
  EXPECT_THAT(without_fixed(journal), ElementsAre("O.start", "O.update", "O.late_update"));
  world.run_frames(5);
  EXPECT_EQ(probe.starts, 1);
  // One update from the single frame above and five from the run after it.
  EXPECT_EQ(probe.updates, 6);

  // Deactivated and activated again: on_disable/on_enable, but start never again.
  o.set_active(false);
  o.set_active(true);
  world.frame();
  EXPECT_EQ(probe.starts, 1);
  EXPECT_EQ(probe.disables, 1);
  // Counts the first activation and the one just made.
  EXPECT_EQ(probe.enables, 2);
}

TEST(RuntimeLifecycle, ActivationFollowsTheHierarchy) {
  Journal journal;
  World world;
  auto& p = world->create_object("P");
  auto& c = world->create_object("C", &p.transform());
  auto& g = world->create_object("G", &c.transform());
  for (GameObject* o : {&p, &c, &g}) o->add_component<Probe>(journal);
  world.frame();
  journal.clear();

  // One switch at the top reaches the whole branch, parent before child.
  p.set_active(false);
  EXPECT_THAT(journal, ElementsAre("P.on_disable", "C.on_disable", "G.on_disable"));
  EXPECT_FALSE(g.active_in_hierarchy());
  // The object's own switch is untouched; only the state combined with its ancestors has changed.
  EXPECT_TRUE(g.active_self());
  journal.clear();

  // A child switched off by itself stays off when its parent comes back.
  c.set_active(false);
  // C was already inactive through P, so its own switch changes nothing that would call for a
  // second on_disable.
  EXPECT_THAT(journal, IsEmpty());
  p.set_active(true);
  EXPECT_THAT(journal, ElementsAre("P.on_enable"));
  EXPECT_FALSE(c.active_in_hierarchy());
  EXPECT_FALSE(g.active_in_hierarchy());
  journal.clear();
  // G was never switched off itself, so it comes back together with C.
  c.set_active(true);
  EXPECT_THAT(journal, ElementsAre("C.on_enable", "G.on_enable"));
  journal.clear();

  // Moving an object under an inactive parent deactivates it; moving it out activates it.
  auto& off = world->create_object("Off");
  off.set_active(false);
  g.transform().set_parent(&off.transform());
  EXPECT_THAT(journal, ElementsAre("G.on_disable"));
  g.transform().set_parent(nullptr);
  // The journal was not cleared in between, so the earlier G.on_disable is still listed first.
  EXPECT_THAT(journal, ElementsAre("G.on_disable", "G.on_enable"));
}

TEST(RuntimeLifecycle, ADisabledComponentAwakesButStartsOnlyOnceEnabled) {
  Journal journal;
  World world;
  world.scene("S", [&](Runtime& rt) {
    auto& probe = rt.create_object("A").add_component<Probe>(journal);
    // Runs while awake is still held back by the scene build, so the component is already disabled
    // when it wakes and gets no on_enable.
    probe.set_enabled(false);
  });
  world.load("S");
  world.run_frames(3);
  Probe* probe = &testing::probe_of(world.rt(), "A");
  EXPECT_THAT(journal, ElementsAre("A.awake"));
  EXPECT_EQ(probe->updates, 0);
  probe->set_enabled(true);
  world.frame();
  // on_enable comes from set_enabled itself, start from the frame after it. That same frame also
  // runs the first update, as the next check shows.
  EXPECT_THAT(journal, ElementsAre("A.awake", "A.on_enable", "A.start"));
  EXPECT_EQ(probe->updates, 1);
  probe->set_enabled(false);
  world.run_frames(2);
  EXPECT_EQ(probe->updates, 1);
  EXPECT_EQ(probe->disables, 1);
}

TEST(RuntimeLifecycle, OnDestroyFollowsOnDisableAndOnlyForComponentsThatAwoke) {
  Journal journal;
  World world;
  auto& root = world->create_object("Root");
  root.add_component<Probe>(journal);
  auto& child = world->create_object("Child", &root.transform());
  child.add_component<Probe>(journal);
  auto& sleeping = world->create_object("Sleeping", &root.transform());
  // Inactive before its probe is added, so that probe never wakes and must stay out of the journal
  // below.
  sleeping.set_active(false);
  sleeping.add_component<Probe>(journal);
  world.frame();
  journal.clear();

  world->destroy_immediate(root);
  // Destruction makes two passes over the tree: every on_disable first, then every on_destroy,
  // each parent before its child.
  EXPECT_THAT(journal, ElementsAre("Root.on_disable", "Child.on_disable", "Root.on_destroy", "Child.on_destroy"));
  // The sleeping child is removed with the others, although it got no calls.
  EXPECT_EQ(world->object_count(), 0u);
}

TEST(RuntimeLifecycle, DestroyingAnObjectBeingBuiltIsSafe) {
  Journal journal;
  World world;
  world.scene("S", [&](Runtime& rt) {
    auto& doomed = rt.create_object("Doomed");
    doomed.add_component<Probe>(journal);
    rt.destroy_immediate(doomed);  // its awake was still being held for the end of the build
    rt.create_object("Kept").add_component<Probe>(journal);
  });
  world.load("S");
  world.frame();
  // Doomed leaves no entry at all: it never woke, so it gets no on_destroy either.
  EXPECT_THAT(lifecycle(journal), ElementsAre("Kept.awake", "Kept.on_enable", "Kept.start"));
}

// --- destruction ----------------------------------------------------------------------------

TEST(RuntimeDestroy, DestroyTakesEffectAtTheEndOfTheFrame) {
  Journal journal;
  World world;
  auto& victim = world->create_object("Victim");
  auto& probe = victim.add_component<Probe>(journal);
  probe.note_frames = true;
  auto& killer = world->create_object("Killer").add_component<Probe>(journal, "K");
  Ref<GameObject> ref(victim);
  Ref<Probe> probe_ref(probe);
  killer.on_update = [&](Probe& self) {
    // Acts in the second frame, when both starts are over. Victim was created before Killer, so
    // its update for this frame has already been noted when the request is made.
    if (self.updates == 2) world->destroy(victim);
  };
  world.frame();
  journal.clear();
  world.frame();
  // Still there for the rest of the frame: its late_update runs, then it goes.
  EXPECT_THAT(without_fixed(journal),
              ElementsAre("Victim.update", "Victim.late_update", "Victim.on_disable", "Victim.on_destroy"));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(probe_ref);
  EXPECT_EQ(world->find("Victim"), nullptr);
}

TEST(RuntimeDestroy, ARefIsStillValidUntilTheFrameEndsAndFalseRightAfterDestroyImmediate) {
  World world;
  auto& a = world->create_object("A");
  Ref<GameObject> ra(a);
  world->destroy(a);
  EXPECT_TRUE(ra);
  // Until the frame ends, this flag is what tells a doomed object from one that stays.
  EXPECT_TRUE(a.is_destroy_pending());
  world.frame();
  EXPECT_FALSE(ra);

  auto& b = world->create_object("B");
  Ref<GameObject> rb(b);
  world->destroy_immediate(b);
  EXPECT_FALSE(rb);
}

TEST(RuntimeDestroy, DestroyingAComponentLeavesTheObject) {
  Journal journal;
  World world;
  auto& o = world->create_object("O");
  auto& probe = o.add_component<Probe>(journal);
  world.frame();
  world->destroy(probe);
  // Deferred like the destruction of an object: the component can still be found until the next
  // frame ends.
  EXPECT_NE(o.get_component<Probe>(), nullptr);
  world.frame();
  EXPECT_EQ(o.get_component<Probe>(), nullptr);
  EXPECT_NE(world->find("O"), nullptr);
  EXPECT_THAT(lifecycle(journal), ElementsAre("O.awake", "O.on_enable", "O.start", "O.on_disable", "O.on_destroy"));
}

// --- frames ---------------------------------------------------------------------------------

Routine note_each_frame(Journal& journal) {
  // Loops forever and notes one entry after each wait. The wait comes first, so starting the
  // routine writes nothing by itself. It keeps a reference to the journal, which must outlive it.
  for (;;) {
    co_await next_frame();
    journal.push_back("routine");
  }
}

TEST(RuntimeFrame, PhasesRunInTheDocumentedOrder) {
  Journal journal;
  World world;
  world.scene("Next", [&](Runtime& rt) { rt.create_object("New").add_component<Probe>(journal); });
  auto& a = world->create_object("A");
  auto& probe = a.add_component<Probe>(journal);
  probe.note_frames = true;
  // note_frames stays off here, so this probe adds only its lifecycle calls to the frame's list.
  auto& doomed = world->create_object("Doomed").add_component<Probe>(journal);
  world->add_hook(FramePhase::BeginFrame, [&](float) { journal.push_back("begin"); });
  world->add_hook(FramePhase::Physics, [&](float) { journal.push_back("physics"); });
  world->add_hook(FramePhase::AfterScheduler, [&](float) { journal.push_back("tweens"); });
  world->add_hook(FramePhase::Render, [&](float) { journal.push_back("render"); });
  world->add_hook(FramePhase::EndFrame, [&](float) { journal.push_back("end"); });
  // Exactly one fixed step long, as is the frame measured below, so A.fixed_update appears once
  // there.
  world.frame(0.02f);  // starts
  probe.start_routine(note_each_frame(journal));
  // Both requests are made in the middle of the frame but wait until after render. The destroyed
  // object goes first, then the scene change removes A and wakes New, and the end hooks run last.
  // New's start is left for the next frame.
  probe.on_late_update = [&](Probe&) {
    world->destroy(doomed);
    world->load_scene("Next");
  };
  journal.clear();

  world.frame(0.02f);
  EXPECT_THAT(journal, ElementsAre("begin", "A.fixed_update", "physics", "A.update", "routine", "tweens",
                                   "A.late_update", "render", "Doomed.on_disable", "Doomed.on_destroy", "A.on_disable",
                                   "A.on_destroy", "New.awake", "New.on_enable", "end"));
}

struct StepCase {
  const char* name;
  float time_scale;
  float dt;
  int frames;
  // The total over all frames of the case, not the number per frame.
  int fixed_steps;
};

class RuntimeFixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(RuntimeFixedSteps, AccumulateScaledTimeInStepsOfFixedDeltaTime) {
  const StepCase& c = GetParam();
  Journal journal;
  World world;
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  // A frame of zero length runs start without adding any time towards a fixed step. It also runs
  // one update, which is the extra one in the last check.
  world.frame(0);  // start
  world->set_time_scale(c.time_scale);
  world.run_frames(c.frames, c.dt);
  EXPECT_EQ(probe.fixed_updates, c.fixed_steps);
  EXPECT_EQ(probe.updates, c.frames + 1) << "update runs every frame whatever the time scale";
}

// Sixty frames of 1/60 s make one second, which is 50 steps of 0.02 s. In AtMostEightEachFrame
// each 0.5 s frame has 25 steps due but runs 8, so three frames give 24. HalfSpeed scales 10
// frames of 0.02 s down to 0.1 s, which is 5 steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFixedSteps,
    ::testing::Values(StepCase{"OnePerStepLongFrame", 1, 0.02f, 10, 10},
                      StepCase{"SixtyFramesASecond", 1, 1.0f / 60, 60, 50},
                      StepCase{"AtMostEightAFrame", 1, 1.0f, 1, 8}, StepCase{"AtMostEightEachFrame", 1, 0.5f, 3, 24},
                      StepCase{"HalfSpeed", 0.5f, 0.02f, 10, 5}, StepCase{"DoubleSpeed", 2, 0.02f, 10, 20},
                      StepCase{"NoneAtTimeScaleZero", 0, 0.02f, 50, 0}, StepCase{"NoneInEmptyFrames", 1, 0, 10, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RuntimeFrame, FixedStepsAreTwentyMillisecondsAndTheBacklogIsDroppedAfterTheCap) {
  Journal journal;
  World world;
  EXPECT_FLOAT_EQ(world->time().fixed_delta_time, 0.02f);
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  float seen = 0;
  probe.on_update = [&](Probe&) { seen = world->time().delta_time; };
  world.frame(0);
  world.frame(1.0f);  // 50 steps due, 8 run
  EXPECT_EQ(probe.fixed_updates, 8);
  // The update sees the full second, although the eight steps cover only 0.16 s of it.
  EXPECT_FLOAT_EQ(seen, 1.0f);
  world.frame(0.02f);  // a stall must not be paid for with a burst of steps later
  // Eight plus one. Had the 42 steps left over been kept, this frame would have run eight more and
  // the count would be 16.
  EXPECT_EQ(probe.fixed_updates, 9);
}

TEST(RuntimeFrame, ABadFrameLengthOrTimeScaleDoesNotStopTime) {
  Journal journal;
  World world;
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  world.frame(0);
  world.frame(std::numeric_limits<float>::infinity());
  world.frame(std::numeric_limits<float>::quiet_NaN());
  world->set_time_scale(std::numeric_limits<float>::quiet_NaN());
  world.frame(0.02f);
  world->set_time_scale(1);
  // The baseline is taken after the bad values, so the test does not fix how many steps those
  // frames run, only that normal stepping resumes.
  const int before = probe.fixed_updates;
  world.run_frames(5, 0.02f);
  EXPECT_EQ(probe.fixed_updates, before + 5);
  // A NaN or infinity added to the clock even once would stay in it for good.
  EXPECT_TRUE(std::isfinite(world->time().time));
}

TEST(RuntimeFrame, TheFixedStepComesFromSettingsWhenItIsUsable) {
  struct Case {
    const char* value;
    float step;
    bool warned;
  };
  // Being positive and finite is not enough: 1e-9 is refused too, a step so small that one frame
  // of 1/60 s would hold over sixteen million of them.
  for (const Case& c :
       {Case{"0.01", 0.01f, false}, Case{"0.02", 0.02f, false}, Case{"inf", 0.02f, true}, Case{"nan", 0.02f, true},
        Case{"0", 0.02f, true}, Case{"-0.5", 0.02f, true}, Case{"1e-9", 0.02f, true}, Case{"fast", 0.02f, true}}) {
    Settings settings;
    settings.set("physics.fixed_step", c.value);
    // The setting must be in place before the World is made; the step and the warning are both
    // checked without running a frame.
    World world(settings);
    EXPECT_FLOAT_EQ(world->time().fixed_delta_time, c.step) << c.value;
    // Counts every line in the log, so a usable value must leave a new runtime's log empty.
    EXPECT_EQ(world.log().size(), c.warned ? 1u : 0u) << c.value;
  }
}

// The fixture's stepping helpers, which scenario tests count on (a loading bar of 101 steps).
TEST(RuntimeFrame, TheTestWorldStepsExactlyWhatItIsAskedFor) {
  Journal journal;
  World world;
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  world.run_fixed_steps(101);
  EXPECT_EQ(probe.fixed_updates, 101);
  // Each fixed step is given a frame of its own, so both counters reach 101.
  EXPECT_EQ(world->time().frame_count, 101);
  const auto frames = world->time().frame_count;
  world.run_seconds(2.0);
  EXPECT_EQ(world->time().frame_count - frames, 120);
  EXPECT_NEAR(world->time().unscaled_time, 101 * 0.02 + 2.0, 1e-4);
  // There have been 101 + 120 = 221 updates so far. The run stops as soon as the condition holds,
  // 79 frames later, which is why the next check can ask for exactly 300.
  EXPECT_TRUE(world.run_until([&] { return probe.updates >= 300; }));
  EXPECT_EQ(probe.updates, 300);
  // The second argument limits the run in seconds; false means the limit came before the
  // condition.
  EXPECT_FALSE(world.run_until([] { return false; }, 0.5));
}

TEST(RuntimeFrame, UpdateGoesOnAtTimeScaleZeroWhileScaledTimeStands) {
  Journal journal;
  World world;
  auto& probe = world->create_object("P").add_component<Probe>(journal);
  world.frame();
  world->set_time_scale(0);
  const double t = world->time().time;
  const int updates = probe.updates;
  world.run_seconds(1.0);
  EXPECT_EQ(probe.updates, updates + 60);
  // Compared exactly, because adding zero must not move the clock at all.
  EXPECT_EQ(world->time().time, t);
  EXPECT_FLOAT_EQ(world->time().delta_time, 0);
  EXPECT_FLOAT_EQ(world->time().unscaled_delta_time, World::kFrame);
}

TEST(RuntimeFrame, HooksMayRemoveThemselvesAndAddOthersWhileRunning) {
  World world;
  int a = 0, b = 0;
  // Declared on its own and captured by reference, because the id is known only once add_hook has
  // returned.
  Runtime::HookId self = 0;
  self = world->add_hook(FramePhase::EndFrame, [&](float) {
    ++a;
    // The hook goes on using its captures after this call, so the runtime must keep the callable
    // alive until it returns.
    world->remove_hook(self);
    world->add_hook(FramePhase::EndFrame, [&](float) { ++b; });
  });
  world.frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0) << "a hook added during a walk waits for the next one";
  world.run_frames(2);
  EXPECT_EQ(a, 1);
  // The new hook was added once, since the first one ran once, and it ran in both later frames.
  EXPECT_EQ(b, 2);
}

TEST(RuntimeFrame, HooksAreCalledInPlaceNotCopied) {
  // Copying a hook with a large capture would allocate in every frame.
  struct CopyCounter {
    explicit CopyCounter(int* n) : copies(n) {}
    // All copies share one counter through the pointer, so a copy made anywhere is counted. Moves
    // are not, since the move constructor is defaulted.
    CopyCounter(const CopyCounter& o) : copies(o.copies), padding(o.padding) { ++*copies; }
    CopyCounter(CopyCounter&& o) noexcept = default;
    int* copies;
    std::array<char, 64> padding{};
  };
  World world;
  int copies = 0;
  int calls = 0;
  world->add_hook(FramePhase::AfterScheduler, [counter = CopyCounter(&copies), &calls](float) { ++calls; });
  // Copies made while the hook is being stored are allowed; only those made by running frames
  // would raise the count further.
  const int after_add = copies;
  world.run_frames(5);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(copies, after_add);
}

// --- find -----------------------------------------------------------------------------------

struct Marker : Component {};

TEST(RuntimeFind, FindsOnlyActiveObjectsInCreationOrder) {
  World world;
  // Created first, so it would win each search by name, tag or type below if inactive objects were
  // not passed over.
  auto& hidden = world->create_object("Thing");
  hidden.set_tag("Player");
  hidden.add_component<Marker>();
  hidden.set_active(false);
  auto& first = world->create_object("Thing");
  first.set_tag("Player");
  auto& parent = world->create_object("Parent");
  auto& nested = world->create_object("Nested", &parent.transform());
  nested.set_tag("Player");
  nested.add_component<Marker>();
  world->create_object("Other").set_tag("Enemy");

  EXPECT_EQ(world->find("Thing"), &first);
  EXPECT_EQ(world->find("Nested"), &nested);
  EXPECT_EQ(world->find("Missing"), nullptr);
  EXPECT_EQ(world->find_with_tag("Player"), &first);
  EXPECT_THAT(world->find_objects_with_tag("Player"), ElementsAre(&first, &nested));
  EXPECT_EQ(world->find_object_of_type<Marker>(), nested.get_component<Marker>());
  // With true, inactive objects take part, and creation order then puts hidden ahead of nested.
  EXPECT_EQ(world->find_object_of_type<Marker>(true), hidden.get_component<Marker>());
  EXPECT_EQ(world->find_objects_of_type<Marker>().size(), 1u);
  EXPECT_EQ(world->find_objects_of_type<Marker>(true).size(), 2u);

  parent.set_active(false);  // the child goes inactive with it
  EXPECT_EQ(world->find("Nested"), nullptr);
  // find_any ignores the active state, so it still reaches an object that find no longer sees.
  EXPECT_EQ(world->find_any("Nested"), &nested);
  EXPECT_THAT(world->find_objects_with_tag("Player"), ElementsAre(&first));
  EXPECT_EQ(world->find_object_of_type<Marker>(), nullptr);

  world->destroy_immediate(first);
  EXPECT_EQ(world->find("Thing"), nullptr);
  // Only the inactive namesake is left: find gives nothing, find_any gives that one.
  EXPECT_EQ(world->find_any("Thing"), &hidden);
}

TEST(RuntimeFind, ObjectsBeingDestroyedAreNotFound) {
  Journal journal;
  World world;
  auto& a = world->create_object("A");
  auto& probe = a.add_component<Probe>(journal);
  a.add_component<Marker>();  // after the probe: not yet marked destroyed when the probe hears of it
  world.frame();
  // Both start as true, so the test also fails if the callback never runs.
  bool found_by_name = true, found_by_type = true;
  probe.on_destroyed = [&](Probe&) {
    found_by_name = world->find("A") != nullptr;
    found_by_type = world->find_object_of_type<Marker>() != nullptr;
  };
  world->destroy_immediate(a);
  EXPECT_FALSE(found_by_name);
  EXPECT_FALSE(found_by_type);
}

// --- services and the current runtime -------------------------------------------------------

TEST(RuntimeServices, AServiceIsMadeOnceAndDestroyedWithItsRuntime) {
  struct Counter {
    explicit Counter(Runtime& rt) : runtime(&rt) {}
    Runtime* runtime;
    int n = 0;
  };
  World world;
  // Asking with find_service does not create the service; the call to service on the next line
  // does.
  EXPECT_EQ(world->find_service<Counter>(), nullptr);
  world->service<Counter>().n = 5;
  // Reads back the 5 written through the first call, so both calls reached the same instance.
  EXPECT_EQ(world->service<Counter>().n, 5);
  EXPECT_EQ(world->service<Counter>().runtime, &world.rt());
  // Replaces the runtime, so references into the old one must not be used after this line.
  world.restart();
  EXPECT_EQ(world->find_service<Counter>(), nullptr) << "a fresh process starts without the old statics";
}

TEST(RuntimeServices, TheCurrentRuntimeIsTheNewestOneStillAlive) {
  // Holds only if no earlier test in this process left a runtime alive.
  EXPECT_FALSE(Runtime::has_current());
  RuntimeOptions memory;
  memory.memory_store = true;
  auto first = std::make_unique<Runtime>(memory);
  auto second = std::make_unique<Runtime>(memory);
  EXPECT_EQ(&Runtime::current(), second.get());
  first.reset();  // ended out of order
  EXPECT_EQ(&Runtime::current(), second.get());
  second.reset();
  // The first runtime ended earlier and must not come back as current when the second one goes.
  EXPECT_FALSE(Runtime::has_current());
  auto third = std::make_unique<Runtime>(memory);
  auto fourth = std::make_unique<Runtime>(memory);
  fourth.reset();
  // When the newest runtime ends, the older one that is still alive becomes current again.
  EXPECT_EQ(&Runtime::current(), third.get());
}

}  // namespace
}  // namespace pitlane
