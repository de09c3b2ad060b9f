/*
 * Drives scene loads frame by frame through a World and checks when the old scene goes, which
 * request counts, what outlives a load and what an unknown name does. The fixture registers three
 * builders, each counting its runs and creating one probed object, then loads First and steps a
 * frame. Probes write their lifecycle calls to a shared journal, which a test clears just before
 * the frame it wants to examine.
 */
#include "platform/engine/scene_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/probe.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::lifecycle;
using testing::Probe;
using testing::probe_of;
using testing::World;

class SceneLoad : public ::testing::Test {
 protected:
  SceneLoad() {
    for (const char* name : {"First", "Second", "Third"}) {
      // The builder runs long after the loop has ended, so it copies name, a pointer to a literal,
      // and reaches builds and journal through this.
      world.scene(name, [this, name](Runtime& rt) {
        ++builds[name];
        rt.create_object(std::string(name) + "Object").add_component<Probe>(journal);
      });
    }
    world.load("First");
    world.frame();
  }
  // Declared before world and so destroyed after it: probes that go down with the world can still
  // write here.
  Journal journal;
  World world;
  std::map<std::string, int> builds;
};

TEST_F(SceneLoad, ALoadWaitsForTheEndOfTheFrameAndStartsTheNewSceneNextFrame) {
  Probe* old_probe = &probe_of(world.rt(), "FirstObject");
  // Asked for in mid-frame. The late update comes after this one, so its entry proves that the old
  // object outlived the request.
  old_probe->on_update = [&](Probe&) { world->load_scene("Second"); };
  old_probe->on_late_update = [&](Probe&) { journal.push_back("old scene still here"); };
  journal.clear();
  world.frame();
  EXPECT_THAT(journal, ElementsAre("old scene still here", "FirstObject.on_disable", "FirstObject.on_destroy",
                                   "SecondObject.awake", "SecondObject.on_enable"));
  EXPECT_EQ(world->scenes().active_scene(), "Second");
  EXPECT_EQ(world->find("FirstObject"), nullptr);
  journal.clear();
  world.frame();
  EXPECT_THAT(journal, ElementsAre("SecondObject.start"));
}

TEST_F(SceneLoad, TheLastRequestOfAFrameWins) {
  world->load_scene("Second");
  world->load_scene("Third");
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), "Third");
  EXPECT_EQ(builds["Second"], 0);
  EXPECT_EQ(builds["Third"], 1);
  // First from the fixture plus Third; the replaced request for Second is not counted.
  EXPECT_EQ(world->scenes().load_count(), 2);
}

TEST_F(SceneLoad, PersistentObjectsAndTheirRoutinesSurviveLoads) {
  auto& keeper = world->create_object("Keeper");
  auto& child = world->create_object("KeeperChild", &keeper.transform());
  auto& host = child.add_component<Probe>(journal);
  world->dont_destroy_on_load(child);  // marks its root
  int ticks = 0;
  host.start_routine([](int* n) -> Routine {
    for (;;) {
      co_await wait_seconds(0.1f);
      ++*n;
    }
  }(&ticks));
  Probe* old_probe = &probe_of(world.rt(), "FirstObject");
  int old_ticks = 0;
  old_probe->invoke_repeating(
      "Tick", [&] { ++old_ticks; }, 0.1f, 0.1f);

  world->load_scene("Second");
  world.frame();
  world->load_scene("Third");
  world.run_seconds(1);
  EXPECT_TRUE(keeper.is_persistent());
  EXPECT_EQ(world->find("KeeperChild"), &child);
  EXPECT_EQ(host.destroys, 0);
  // A second has room for about ten waits of 0.1 s; the bound of 9 allows for waits that end on
  // frame boundaries.
  EXPECT_GE(ticks, 9);
  EXPECT_EQ(old_ticks, 0) << "the old scene's invokes end with it";
  EXPECT_EQ(world->find("SecondObject"), nullptr);
  EXPECT_NE(world->find("ThirdObject"), nullptr);
}

TEST_F(SceneLoad, AnUnknownSceneIsLoggedAndTheCurrentOneStays) {
  world->load_scene("Nowhere");
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), "First");
  EXPECT_NE(world->find("FirstObject"), nullptr);
  EXPECT_TRUE(world.log().contains("Scene 'Nowhere' couldn't be loaded: it is not a known scene"));
  EXPECT_FALSE(world->scenes().has_scene("Nowhere"));
  EXPECT_TRUE(world->scenes().has_scene("Third"));
}

TEST_F(SceneLoad, ObjectsDestroyedInTheSameFrameGoBeforeTheLoad) {
  auto& doomed = world->create_object("Doomed").add_component<Probe>(journal);
  // A persistent object would survive the load, so its on_destroy below can come only from the
  // destroy call.
  world->dont_destroy_on_load(doomed.game_object());
  world.frame();
  journal.clear();
  world->destroy(doomed.game_object());
  world->load_scene("Second");
  world.frame();
  EXPECT_THAT(lifecycle(journal),
              ElementsAre("Doomed.on_disable", "Doomed.on_destroy", "FirstObject.on_disable", "FirstObject.on_destroy",
                          "SecondObject.awake", "SecondObject.on_enable"));
}

}  // namespace
}  // namespace pitlane
