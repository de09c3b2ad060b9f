// A callback that throws, at any boundary where the engine calls game code, costs one error
// line naming object, component and callback; that component is disabled (or that routine,
// invoke or hook ended) and the rest of the frame runs as if nothing happened.

#include "platform/engine/callback_fault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// The places where the engine calls game code. The value picks where Faulty throws; for Trigger
// and Button the test also has to cause the event itself.
enum class Boundary {
  Start,
  Update,
  FixedUpdate,
  LateUpdate,
  Trigger,
  Invoke,
  RepeatingInvoke,
  Routine,
  Predicate,
  Button
};

struct FaultCase {
  const char* name;
  Boundary boundary;
  const char* line;  // the one error line
  // Speaks of the Faulty component alone. The Button row has false although its line says
  // disabled, because the component switched off there is the Button.
  bool disables;     // the component is disabled (else only the routine or invoke ends)
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Throws from the callback of its boundary, once armed; counts what keeps running afterwards.
class Faulty : public Component {
 public:
  Boundary boundary = Boundary::Update;
  bool armed = false;
  int updates_after = 0;

  // Does not look at armed, since start has already run by the time the test calls arm().
  void start() override {
    if (boundary == Boundary::Start) boom();
  }
  void update() override {
    if (armed && boundary == Boundary::Update) boom();
    // A fault in update itself leaves this count at 0: boom() throws before the line is reached,
    // and the component is then disabled.
    if (fired_) ++updates_after;
  }
  void fixed_update() override {
    if (armed && boundary == Boundary::FixedUpdate) boom();
  }
  void late_update() override {
    if (armed && boundary == Boundary::LateUpdate) boom();
  }
  void on_trigger_enter(Collider& /*other*/) override {
    if (boundary == Boundary::Trigger) boom();
  }
  // Sets the fault off from outside a frame. The per-frame callbacks throw the next time they run;
  // the invokes and the waiting routine are only scheduled here and throw 0.1 s later, inside the
  // engine.
  void arm() {
    armed = true;
    switch (boundary) {
      case Boundary::Invoke:
        invoke(
            "Explode", [this] { boom(); }, 0.1f);
        break;
      case Boundary::RepeatingInvoke:
        invoke_repeating(
            "Tick", [this] { boom(); }, 0.1f, 0.1f);
        break;
      case Boundary::Routine:
        start_routine(throw_after_a_wait());
        break;
      case Boundary::Predicate:
        start_routine(throw_in_a_predicate());
        break;
      // The frame callbacks need only armed, and Start, Trigger and Button are set off elsewhere,
      // so there is nothing to schedule.
      default:
        break;
    }
  }
  void boom() {
    // Both marks are set before the throw, since nothing after it would run.
    fired_ = true;
    ++throws;
    throw std::runtime_error("boom");
  }
  int throws = 0;

 private:
  Routine throw_after_a_wait() {
    // The wait makes the exception come out of a later scheduler step and not out of
    // start_routine().
    co_await wait_seconds(0.1f);
    boom();
  }
  Routine throw_in_a_predicate() {
    // Here the wait's own condition throws, not a statement of the routine's body; the engine must
    // still report it as the routine's fault.
    co_await wait_until([this]() -> bool {
      boom();
      return false;
    });
  }
  bool fired_ = false;
};

// A healthy neighbour: its update must run in every frame, before and after the fault.
class Counter : public Component {
 public:
  int updates = 0;
  void update() override { ++updates; }
};

class CallbackFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CallbackFaults, OneLineNamesTheCulpritAndTheFrameGoesOn) {
  const FaultCase c = GetParam();
  World world;
  GameObject& o = world->create_object("Crasher");
  Faulty& faulty = o.add_component<Faulty>();
  // Has to be set before the first frame, because start reads it there.
  faulty.boundary = c.boundary;
  Counter& neighbour = world->create_object("Neighbour").add_component<Counter>();
  Collider* wall = nullptr;
  Button* button = nullptr;
  if (c.boundary == Boundary::Trigger) {
    o.add_component<BoxCollider>();
    wall = &world->create_object("Wall").add_component<BoxCollider>();
    wall->is_trigger = true;
  }
  if (c.boundary == Boundary::Button) {
    // The button sits on the same object as Faulty, so its error line names 'Crasher' as well.
    button = &o.add_component<Button>();
    button->on_click("Explode()", [&faulty] { faulty.boom(); });
  }
  world.frame();
  faulty.arm();
  // Puts the event in directly instead of moving the boxes to bring it about.
  if (wall != nullptr) world->service<PhysicsWorld>().inject_trigger_enter(*wall, *o.get_component<Collider>());
  if (button != nullptr) {
    // The handler throws inside this press. The exception must not reach the caller, and the
    // result is still true because the click was taken.
    EXPECT_TRUE(button->press());
  }

  // One second has room for about ten periods of the 0.1 s repeating invoke, so an invoke that was
  // not ended would show up as further throws.
  world.run_seconds(1.0);

  EXPECT_EQ(faulty.throws, 1) << "the component, routine or invoke is not called again";
  EXPECT_EQ(world.log().error_count(), 1u);
  EXPECT_TRUE(world.log().contains(c.line)) << "log: " << world.log().entries().back().text;
  if (c.boundary == Boundary::Button) {
    EXPECT_FALSE(button->enabled());
    EXPECT_TRUE(faulty.enabled());
    EXPECT_FALSE(button->press()) << "a disabled button takes no clicks";
  } else {
    EXPECT_EQ(faulty.enabled(), !c.disables);
    if (!c.disables) {
      EXPECT_GT(faulty.updates_after, 50) << "only the routine or invoke ended";
    }
  }
  // The neighbour exists from the first frame, so its count falls behind frame_count as soon as a
  // fault cuts one frame short.
  EXPECT_EQ(neighbour.updates, world->time().frame_count) << "every frame ran to its end";
  // An ended routine must be gone from the scheduler, not just left suspended.
  EXPECT_EQ(world->scheduler().live_routines(), 0u);
}

// Explode and Tick are the names given to invoke() and invoke_repeating(). A routine is started
// without a name, so both routine rows expect the same text with the plain word routine.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, CallbackFaults,
    ::testing::Values(
        FaultCase{"Start", Boundary::Start, "'Crasher' Faulty.start threw: boom; the component is disabled", true},
        FaultCase{"Update", Boundary::Update, "'Crasher' Faulty.update threw: boom; the component is disabled", true},
        FaultCase{"FixedUpdate", Boundary::FixedUpdate,
                  "'Crasher' Faulty.fixed_update threw: boom; the component is disabled", true},
        FaultCase{"LateUpdate", Boundary::LateUpdate,
                  "'Crasher' Faulty.late_update threw: boom; the component is disabled", true},
        FaultCase{"Trigger", Boundary::Trigger,
                  "'Crasher' Faulty.on_trigger_enter threw: boom; the component is disabled", true},
        FaultCase{"Invoke", Boundary::Invoke, "'Crasher' Faulty.Explode (invoke) threw: boom; the invoke is ended",
                  false},
        FaultCase{"RepeatingInvoke", Boundary::RepeatingInvoke,
                  "'Crasher' Faulty.Tick (invoke) threw: boom; the invoke is ended", false},
        FaultCase{"RoutineStep", Boundary::Routine, "'Crasher' Faulty.routine threw: boom; the routine is ended",
                  false},
        FaultCase{"RoutinePredicate", Boundary::Predicate, "'Crasher' Faulty.routine threw: boom; the routine is ended",
                  false},
        FaultCase{"Button", Boundary::Button,
                  "'Crasher' Button.on_click Explode() threw: boom; the component is disabled", false}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

TEST(CallbackFault, AHookThatThrowsIsRemovedAndTheOthersRun) {
  World world;
  int bad = 0;
  int good = 0;
  world->add_hook(FramePhase::AfterScheduler, [&](float) {
    ++bad;
    throw std::logic_error("hook broke");
  });
  world->add_hook(FramePhase::AfterScheduler, [&](float) { ++good; });
  // good must reach 5 in these 5 frames, which include the one where the other hook threw and was
  // removed.
  world.run_frames(5);
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(good, 5);
  EXPECT_THAT(world.log().entries(),
              ::testing::Contains(
                  ::testing::Field(&LogEntry::text, "a after-scheduler hook threw: hook broke; the hook is removed")));
  EXPECT_EQ(world.log().error_count(), 1u);
}

TEST(CallbackFault, WaitsDueInTheSameFrameStillRunAfterAnInvokeThrows) {
  World world;
  Faulty& faulty = world->create_object("Crasher").add_component<Faulty>();
  faulty.boundary = Boundary::Invoke;
  Counter& other = world->create_object("Other").add_component<Counter>();
  int later = 0;
  world.frame();
  faulty.arm();  // due at +0.1 s
  // Belongs to another component, so ending the first invoke must leave it alone.
  other.invoke(
      "After", [&] { ++later; }, 0.1f);  // due at the same moment, queued after it
  world.run_seconds(0.5);
  EXPECT_EQ(faulty.throws, 1);
  EXPECT_EQ(later, 1) << "the invoke queued behind the one that threw was not lost";
}

TEST(CallbackFault, AComponentThatDestroysItselfAndThrowsIsStillReported) {
  World world;
  Faulty& faulty = world->create_object("Crasher").add_component<Faulty>();
  world.frame();
  faulty.boundary = Boundary::Button;  // no callback of its own throws
  struct SelfDestroyer : Component {
    void update() override {
      // From here on the object and this component are gone, so the body must not touch a member
      // again. The engine cannot ask them for their names either, which is why the expected line
      // speaks only of "a component".
      runtime().destroy_immediate(game_object());
      throw std::runtime_error("gone");
    }
  };
  world->create_object("Doomed").add_component<SelfDestroyer>();
  // Further frames follow the fault, so a second call to the destroyed component would show as a
  // second error.
  world.run_frames(3);
  EXPECT_EQ(world->find("Doomed"), nullptr);
  EXPECT_TRUE(world.log().contains("a component destroyed in its own update threw: gone"));
  EXPECT_EQ(world.log().error_count(), 1u);
}

TEST(CallbackFault, TypeNamesReadAsTheGameWritesThem) {
  World world;
  GameObject& o = world->create_object("O");
  // Faulty is declared in an unnamed namespace inside pitlane; the reported name must carry
  // neither.
  EXPECT_EQ(component_type_name(o.add_component<Faulty>()), "Faulty");
  EXPECT_EQ(component_type_name(o.add_component<Button>()), "Button");
  // An int is not a std::exception and has no what() to read, so a fixed text takes its place.
  EXPECT_EQ(exception_message(std::make_exception_ptr(42)), "an unknown exception");
}

}  // namespace
}  // namespace pitlane
