/*
 * Loads scenes in a test world and checks that an object with DontDestroyOnLoad outlives the
 * change of scene, while a later object with the component is destroyed. SetUp registers the
 * scenes, each test loads them in its own order, and the results are read from the live objects,
 * the log and DontDestroyOnLoad::created(). That flag is shared by the whole class, so the first
 * holder to load decides the fate of those after it.
 */
#include "flow/dont_destroy_on_load.h"

#include <gtest/gtest.h>

#include "support/world.h"

namespace pitlane {
namespace {

// Counts live objects of a name, active or not.
std::size_t count_named(Runtime& rt, std::string_view name) {
  std::size_t n = 0;
  for (GameObject* o : rt.all_objects()) n += o->name() == name ? 1 : 0;
  return n;
}

class DontDestroyOnLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scene("Menu", [](Runtime& rt) {
      GameObject& music = rt.create_object("Music");
      music.add_component<DontDestroyOnLoad>();
      rt.create_object("Child", &music.transform());
      rt.create_object("MenuStuff");
    });
    world.scene("Other", [](Runtime& rt) { rt.create_object("OtherStuff"); });
    world.scene("Two", [](Runtime& rt) {
      // Both are in one scene, so the order of creation decides: First finds the flag clear and
      // stays, Second finds it set and goes.
      rt.create_object("First").add_component<DontDestroyOnLoad>();
      rt.create_object("Second").add_component<DontDestroyOnLoad>();
    });
  }
  testing::World world;
};

TEST_F(DontDestroyOnLoadTest, FirstObjectSurvivesSceneLoads) {
  world.load("Menu");
  // The Ref outlives the load and turns false if its object is destroyed, so it tells the original
  // from a copy of the same name.
  const Ref<GameObject> kept(world->find("Music"));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(DontDestroyOnLoad::created());
  EXPECT_TRUE(kept->is_persistent());

  world.load("Other");
  world.frame();
  EXPECT_TRUE(kept);
  EXPECT_EQ(world->find("MenuStuff"), nullptr);
  EXPECT_NE(world->find("Child"), nullptr) << "the kept object keeps its children";
  EXPECT_NE(world->find("OtherStuff"), nullptr);
}

TEST_F(DontDestroyOnLoadTest, CopyFromAReloadLogsAndDestroysItselfWhileTheFirstStays) {
  world.load("Menu");
  const Ref<GameObject> kept(world->find("Music"));
  world.load("Other");
  world.load("Menu");  // the menu's copy of the object comes back with the scene

  // One line comes from the original in the first load and one from the copy in the second, so the
  // line alone doesn't mean that an object was kept.
  EXPECT_EQ(world.log().count("Dont destroy : Music"), 2u);
  EXPECT_TRUE(kept);
  EXPECT_EQ(count_named(world.rt(), "Music"), 1u);
  EXPECT_EQ(world->find("Music"), kept.get());
  // The copy went with everything below it, at once: nothing of it reaches a frame.
  EXPECT_EQ(count_named(world.rt(), "Child"), 1u);
  EXPECT_NE(world->find("MenuStuff"), nullptr);
  world.run_frames(3);
  EXPECT_EQ(count_named(world.rt(), "Music"), 1u);
}

TEST_F(DontDestroyOnLoadTest, GuardIsPerClassNotPerObject) {
  world.load("Two");
  EXPECT_NE(world->find("First"), nullptr);
  // find_any also sees inactive objects, so this shows that Second is gone and not just switched
  // off.
  EXPECT_EQ(world->find_any("Second"), nullptr);
  EXPECT_TRUE(world.log().contains("Dont destroy : First"));
  EXPECT_TRUE(world.log().contains("Dont destroy : Second"));

  // An object of another name in a later scene is destroyed too.
  world.load("Menu");
  EXPECT_EQ(world->find_any("Music"), nullptr);
  EXPECT_NE(world->find("First"), nullptr);
  EXPECT_TRUE(world.log().contains("Dont destroy : Music"));
}

TEST_F(DontDestroyOnLoadTest, AFreshProcessStartsWithTheFlagClear) {
  world.load("Menu");
  ASSERT_TRUE(DontDestroyOnLoad::created());
  // The flag belongs to the class and not to a scene, so loading another scene would not clear it.
  world.restart();
  EXPECT_FALSE(DontDestroyOnLoad::created());
  world.load("Menu");
  EXPECT_NE(world->find("Music"), nullptr);
  EXPECT_TRUE(world->find("Music")->is_persistent());
}

}  // namespace
}  // namespace pitlane
