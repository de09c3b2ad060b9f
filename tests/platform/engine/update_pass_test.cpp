// The per-frame passes visit only running components, yet must behave exactly like a scan of
// every component: changes made by one component's update reach later components in the same
// pass, and objects switched off or on are dropped or picked up.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "support/probe.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::Journal;
using testing::Probe;
using testing::World;

struct Fixture {
  Journal journal;
  World world;
  Probe* first = nullptr;
  Probe* later = nullptr;

  Fixture() {
    first = &world->create_object("First").add_component<Probe>(journal);
    later = &world->create_object("Later").add_component<Probe>(journal);
    world.frame();  // both started
  }
};

TEST(UpdatePass, AComponentEnabledEarlierInThePassUpdatesInThatPass) {
  Fixture f;
  f.later->set_enabled(false);
  f.world.frame();
  const int before = f.later->updates;
  const int late_before = f.later->late_updates;
  f.first->on_update = [&](Probe&) { f.later->set_enabled(true); };
  f.world.frame();
  EXPECT_EQ(f.later->updates, before + 1) << "a full scan would reach it after First in the same pass";
  EXPECT_EQ(f.later->late_updates, late_before + 1);
}

TEST(UpdatePass, AComponentDisabledOrDeactivatedEarlierInThePassIsSkipped) {
  for (const bool deactivate : {false, true}) {
    Fixture f;
    const int before = f.later->updates;
    f.first->on_update = [&](Probe&) {
      if (deactivate) {
        f.later->game_object().set_active(false);
      } else {
        f.later->set_enabled(false);
      }
    };
    f.world.frame();
    EXPECT_EQ(f.later->updates, before) << (deactivate ? "deactivated" : "disabled");
    EXPECT_EQ(f.later->late_updates, before);
  }
}

// The pass holds the running components themselves: one destroyed at once by an earlier
// component's update must be dropped from that pass, not called after it is gone.
TEST(UpdatePass, AComponentDestroyedAtOnceEarlierInThePassIsNotCalled) {
  for (const bool whole_object : {false, true}) {
    SCOPED_TRACE(whole_object ? "object destroyed" : "component destroyed");
    Fixture f;
    Probe& after = f.world->create_object("After").add_component<Probe>(f.journal);
    f.world.frame();  // After started
    const int before = after.updates;
    Probe* later = f.later;
    f.first->on_update = [&](Probe&) {
      if (later == nullptr) return;
      if (whole_object) {
        f.world->destroy_immediate(later->game_object());
      } else {
        f.world->destroy_immediate(*later);
      }
      later = nullptr;
    };
    const int first_before = f.first->updates;
    f.world.frame();
    EXPECT_EQ(later, nullptr);
    EXPECT_EQ(f.first->updates, first_before + 1);
    EXPECT_EQ(after.updates, before + 1) << "the rest of the pass still runs";
    f.world.frame();
    EXPECT_EQ(after.updates, before + 2);
  }
}

TEST(UpdatePass, InactiveTreesCostNothingAndComeBackWhenActivated) {
  Journal journal;
  World world;
  GameObject& level = world->create_object("Level");
  std::vector<Probe*> inside;
  for (int i = 0; i < 200; ++i) {
    inside.push_back(&world->create_object("Part", &level.transform()).add_component<Probe>(journal));
  }
  level.set_active(false);
  world.run_frames(3);
  for (Probe* p : inside) EXPECT_EQ(p->updates, 0);

  level.set_active(true);
  world.run_frames(2);  // started on the first, updated on both
  for (Probe* p : inside) EXPECT_EQ(p->updates, 2);

  // Destroying some mid-run (at once, from another component's update) is safe.
  auto& killer = world->create_object("Killer").add_component<Probe>(journal);
  killer.on_update = [&](Probe&) {
    for (int i = 0; i < 200; i += 2) {
      if (inside[static_cast<std::size_t>(i)] != nullptr)
        world->destroy_immediate(inside[static_cast<std::size_t>(i)]->game_object());
      inside[static_cast<std::size_t>(i)] = nullptr;
    }
  };
  world.run_frames(3);
  for (std::size_t i = 1; i < inside.size(); i += 2) EXPECT_EQ(inside[i]->updates, 5);
}

// Counts one hook only; the other two are the base ones, which do nothing and are passed by.
struct OnlyFixed : Component {
  int calls = 0;
  void fixed_update() override { ++calls; }
};
struct OnlyUpdate : Component {
  int calls = 0;
  void update() override { ++calls; }
};
struct OnlyLate : Component {
  int calls = 0;
  void late_update() override { ++calls; }
};

// A pass learns that a component does not override its hook and passes it by from then on; that
// must hold for that pass alone, on objects holding several such components, and survive the list
// being rebuilt or changed in place.
TEST(UpdatePass, EachPassCallsTheComponentsThatOverrideItsHook) {
  World world;
  std::vector<OnlyFixed*> fixed;
  std::vector<OnlyUpdate*> update;
  std::vector<OnlyLate*> late;
  for (int i = 0; i < 4; ++i) {
    GameObject& o = world->create_object("Mixed" + std::to_string(i));
    // Different orders on different objects, so no pass sees one kind of component first.
    if (i % 2 == 0) {
      late.push_back(&o.add_component<OnlyLate>());
      update.push_back(&o.add_component<OnlyUpdate>());
      fixed.push_back(&o.add_component<OnlyFixed>());
    } else {
      fixed.push_back(&o.add_component<OnlyFixed>());
      late.push_back(&o.add_component<OnlyLate>());
      update.push_back(&o.add_component<OnlyUpdate>());
    }
  }
  world.run_fixed_steps(5);  // one fixed step, one update and one late update a frame
  // A component added later joins the list in place; disabling another rebuilds it.
  GameObject& extra = world->create_object("Extra");
  auto& extra_update = extra.add_component<OnlyUpdate>();
  fixed[1]->set_enabled(false);
  world.run_fixed_steps(5);
  fixed[1]->set_enabled(true);
  world.run_fixed_steps(5);

  for (std::size_t i = 0; i < fixed.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    EXPECT_EQ(fixed[i]->calls, i == 1 ? 10 : 15);
    EXPECT_EQ(update[i]->calls, 15);
    EXPECT_EQ(late[i]->calls, 15);
  }
  EXPECT_EQ(extra_update.calls, 10);
}

// Between passes the list is kept up to date in place for a start and a destruction (a puff of
// dust every frame) instead of being rebuilt. Whatever mix of those and of the changes that do
// rebuild it comes between frames or from inside a pass, each pass must call exactly the
// components a scan of all of them in creation order would, in that order.
TEST(UpdatePass, KeptInPlaceItCallsWhatAFullScanWould) {
  for (const unsigned seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Journal journal;
    World world;
    std::mt19937 rng(seed);
    GameObject& group = world->create_object("Group");
    struct Entry {
      Probe* probe;
      bool alive;
      bool dying;  // destroyed at the end of this frame
    };
    std::vector<Entry> entries;  // creation order
    std::vector<int> called;
    std::vector<std::size_t> spawned_in_pass;
    auto add = [&](bool in_group) {
      const int label = static_cast<int>(entries.size());
      GameObject& o = world->create_object("P" + std::to_string(label), in_group ? &group.transform() : nullptr);
      Probe& p = o.add_component<Probe>(journal);
      p.on_update = [&called, label](Probe&) { called.push_back(label); };
      entries.push_back({&p, true, false});
      return entries.size() - 1;
    };
    auto pick = [&]() -> Entry* {
      std::vector<Entry*> alive;
      for (Entry& e : entries) {
        if (e.alive && !e.dying) alive.push_back(&e);
      }
      if (alive.empty()) return nullptr;
      return alive[std::uniform_int_distribution<std::size_t>(0, alive.size() - 1)(rng)];
    };
    // Spawns a new object in its own update and destroys the oldest it spawned at the end of
    // the frame, as the wheel dust does.
    Probe& spawner = world->create_object("Spawner").add_component<Probe>(journal);
    spawner.on_update = [&](Probe&) {
      spawned_in_pass.push_back(add(false));
      if (spawned_in_pass.size() > 3) {
        Entry& old = entries[spawned_in_pass.front()];
        spawned_in_pass.erase(spawned_in_pass.begin());
        if (old.alive && !old.dying) {
          world->destroy(old.probe->game_object());
          old.dying = true;
        }
      }
    };
    for (int i = 0; i < 8; ++i) add(i % 2 == 0);
    world.frame();

    for (int frame = 0; frame < 150; ++frame) {
      for (int op = 0; op < 3; ++op) {
        Entry* e = pick();
        switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
          case 0:
            add(std::uniform_int_distribution<int>(0, 2)(rng) == 0);
            break;
          case 1:
            if (e != nullptr) {
              world->destroy_immediate(e->probe->game_object());
              e->alive = false;
            }
            break;
          case 2:
            if (e != nullptr) {
              world->destroy(e->probe->game_object());
              e->dying = true;
            }
            break;
          case 3:
            if (e != nullptr) e->probe->set_enabled(!e->probe->enabled());
            break;
          case 4:
            if (e != nullptr) e->probe->game_object().set_active(!e->probe->game_object().active_self());
            break;
          default:
            if (frame % 10 == 0) group.set_active(!group.active_self());
            break;
        }
      }
      std::vector<int> expected;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].alive && entries[i].probe->is_active_and_enabled()) expected.push_back(static_cast<int>(i));
      }
      called.clear();
      world.frame();
      // What the spawner made during the pass starts next frame; the pass must not call it.
      EXPECT_EQ(called, expected) << "frame " << frame;
      for (Entry& e : entries) {
        if (e.dying) e.alive = e.dying = false;
      }
    }
  }
}

// A base hook may run out of its pass's turn: called by another component's override, or by
// hand between frames. Only a component's own base hook, run by the pass itself, lets the pass
// pass that component by; whoever else's ran must go on being called.
struct Caller : Component {
  int updates = 0;
  int late_updates = 0;
  Component* other = nullptr;
  bool call_other_update = false;
  bool call_other_late = false;
  void update() override {
    ++updates;
    if (call_other_update) other->update();
  }
  void late_update() override {
    ++late_updates;
    if (call_other_late) other->late_update();
  }
};

struct BaseHookCase {
  const char* name;
  bool from_update;       // Caller's update calls the other's base update
  bool from_late_update;  // Caller's late update calls the other's base late update
  bool between_frames;    // the test calls the other's base hooks before every frame
};

class BaseHookOutOfTurn : public ::testing::TestWithParam<BaseHookCase> {};

TEST_P(BaseHookOutOfTurn, TheComponentWhoseCallRanItIsStillCalled) {
  const BaseHookCase& c = GetParam();
  World world;
  // The caller first: the one a stray note would wrongly be pinned on.
  auto& caller = world->create_object("Caller").add_component<Caller>();
  auto& idle = world->create_object("Idle").add_component<OnlyFixed>();
  auto& after = world->create_object("After").add_component<OnlyUpdate>();
  caller.other = &idle;
  caller.call_other_update = c.from_update;
  caller.call_other_late = c.from_late_update;
  for (int frame = 0; frame < 6; ++frame) {
    if (c.between_frames) {
      Component& base = idle;
      base.update();
      base.late_update();
    }
    world.frame();
  }
  EXPECT_EQ(caller.updates, 6);
  EXPECT_EQ(caller.late_updates, 6);
  EXPECT_EQ(after.calls, 6);
}

INSTANTIATE_TEST_SUITE_P(UpdatePass, BaseHookOutOfTurn,
                         ::testing::Values(BaseHookCase{"FromAnotherUpdate", true, false, false},
                                           BaseHookCase{"FromAnotherLateUpdate", false, true, false},
                                           BaseHookCase{"FromBothPasses", true, true, false},
                                           BaseHookCase{"BetweenFrames", false, false, true},
                                           BaseHookCase{"BetweenFramesAndFromBoth", true, true, true}),
                         [](const ::testing::TestParamInfo<BaseHookCase>& p) { return std::string(p.param.name); });

// A component whose update runs a whole frame of its own (a pass inside a pass) after changing
// who runs: the inner pass must not pull the list from under the outer one, and each pass calls
// what a scan of every component would.
struct Nest : Component {
  bool armed = false;
  OnlyUpdate* wake = nullptr;
  void update() override {
    if (!armed) return;
    armed = false;
    wake->set_enabled(true);  // the list is now out of date
    runtime().frame(0);       // and a frame runs inside this call
  }
};

TEST(UpdatePass, APassRunFromInsideACallLeavesTheOuterPassWhole) {
  World world;
  auto& first = world->create_object("First").add_component<OnlyUpdate>();
  std::vector<OnlyUpdate*> later;
  later.push_back(&world->create_object("Later0").add_component<OnlyUpdate>());
  auto& nest = world->create_object("Nest").add_component<Nest>();
  for (int i = 1; i < 5; ++i)
    later.push_back(&world->create_object("Later" + std::to_string(i)).add_component<OnlyUpdate>());
  world.frame();                     // every one started
  OnlyUpdate& switched = *later[1];  // just after Nest
  switched.set_enabled(false);
  world.frame();
  nest.wake = &switched;
  nest.armed = true;
  std::vector<int> before;
  for (OnlyUpdate* u : later) before.push_back(u->calls);
  const int first_before = first.calls;
  world.frame();  // Nest's update runs the inner frame
  EXPECT_EQ(first.calls, first_before + 2) << "once in each frame";
  for (std::size_t i = 0; i < later.size(); ++i) {
    SCOPED_TRACE("later " + std::to_string(i));
    // The one woken by Nest comes after it: a scan reaches it in both frames, as every other.
    EXPECT_EQ(later[i]->calls, before[i] + 2);
  }
  world.frame();
  EXPECT_EQ(first.calls, first_before + 3);
  for (std::size_t i = 0; i < later.size(); ++i) EXPECT_EQ(later[i]->calls, before[i] + 3) << "later " << i;
}

}  // namespace
}  // namespace pitlane
