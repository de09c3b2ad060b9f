#include "platform/engine/transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, WorldValuesComeFromTheParentChain) {
  World world;
  auto& parent = world->create_object("Parent");
  parent.transform().set_local_position({10, 0, 0});
  parent.transform().set_local_euler_angles({0, 90, 0});
  parent.transform().set_local_scale({2, 2, 2});
  auto& child = world->create_object("Child", &parent.transform());
  child.transform().set_local_position({0, 0, 1});
  // Turned 90 degrees about Y, local +Z points along world +X; scaled by 2.
  expect_near(child.transform().position(), {12, 0, 0});
  expect_near(child.transform().lossy_scale(), {2, 2, 2});

  child.transform().set_position({10, 5, 0});
  expect_near(child.transform().local_position(), {0, 2.5f, 0});
  expect_near(child.transform().position(), {10, 5, 0});
}

// Every way of changing a watched transform is counted (the physics world skips reading its
// colliders' chains while the count stands still); an unwatched one costs nothing.
TEST(Transform, ChangesToAWatchedTransformAreCounted) {
  World world;
  auto& parent = world->create_object("Parent");
  auto& watched = world->create_object("Watched", &parent.transform());
  auto& plain = world->create_object("Plain");
  Transform& t = watched.transform();
  t.watch();
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"set_local_position",
       [&] {
         t.set_local_position({1, 2, 3});
       }},
      {"set_local_rotation", [&] { t.set_local_rotation(Quat::euler(0, 10, 0)); }},
      {"set_local_scale",
       [&] {
         t.set_local_scale({2, 2, 2});
       }},
      {"set_local_euler_angles",
       [&] {
         t.set_local_euler_angles({0, 20, 0});
       }},
      {"set_position",
       [&] {
         t.set_position({4, 5, 6});
       }},
      {"set_rotation", [&] { t.set_rotation(Quat::euler(0, 30, 0)); }},
      {"set_euler_angles",
       [&] {
         t.set_euler_angles({0, 40, 0});
       }},
      {"translate",
       [&] {
         t.translate({1, 0, 0});
       }},
      {"rotate",
       [&] {
         t.rotate({0, 5, 0});
       }},
      {"look_at",
       [&] {
         t.look_at({0, 0, 50});
       }},
      {"set_parent", [&] { t.set_parent(nullptr); }},
  };
  for (const auto& [name, change] : changes) {
    const std::uint64_t before = Transform::watched_changes();
    change();
    EXPECT_GT(Transform::watched_changes(), before) << name;
  }
  const std::uint64_t before = Transform::watched_changes();
  plain.transform().set_local_position({7, 7, 7});
  plain.transform().rotate({0, 5, 0});
  parent.transform().set_local_position({1, 1, 1});  // no longer the watched one's parent
  EXPECT_EQ(Transform::watched_changes(), before);
}

TEST(Transform, ReparentingKeepsTheWorldPlaceUnlessAskedNotTo) {
  World world;
  auto& a = world->create_object("A");
  a.transform().set_local_position({5, 0, 0});
  auto& b = world->create_object("B");
  b.transform().set_local_position({1, 1, 1});
  b.transform().set_parent(&a.transform());
  expect_near(b.transform().position(), {1, 1, 1});
  expect_near(b.transform().local_position(), {-4, 1, 1});
  EXPECT_EQ(a.transform().find("B"), &b.transform());
  EXPECT_EQ(&b.transform().root(), &a.transform());
  b.transform().set_parent(nullptr, false);
  expect_near(b.transform().position(), {-4, 1, 1});
  EXPECT_EQ(a.transform().child_count(), 0u);
}

TEST(Transform, ADestroyedChildLeavesItsParent) {
  World world;
  auto& a = world->create_object("A");
  auto& b = world->create_object("B", &a.transform());
  world->create_object("C", &a.transform());
  world->destroy_immediate(b);
  ASSERT_EQ(a.transform().child_count(), 1u);
  EXPECT_EQ(a.transform().child(0).game_object().name(), "C");
}

}  // namespace
}  // namespace pitlane
