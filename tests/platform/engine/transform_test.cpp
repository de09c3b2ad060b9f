#include "platform/engine/transform.h"

#include <gtest/gtest.h>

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
