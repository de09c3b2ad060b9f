// The per-frame passes visit only running components, yet must behave exactly like a scan of
// every component: changes made by one component's update reach later components in the same
// pass, and objects switched off or on are dropped or picked up.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pitlane
