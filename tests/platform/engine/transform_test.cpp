/*
 * Checks Transform as a tree of local position, rotation and scale whose world values are worked
 * out through the parents. The plain tests pin single rules with small numbers: reading down a
 * chain, counting changes to a watched transform, reparenting and destroying a child.
 * TransformKept then runs one body over a table of changes: it builds two trees, reads their world
 * values, applies the change and compares each transform with the recursive result of fresh. The
 * table finds its objects by name, so renaming one means editing both places.
 */
#include "platform/engine/transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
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

  // Setting a world position must store the local one undone through the parent: the offset from
  // (10, 0, 0) is (0, 5, 0), the turn about Y leaves it alone, and the scale of 2 halves it to
  // 2.5.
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
  // The order matters: set_parent has to come last, because it detaches the watched transform and
  // the closing check moves its former parent expecting no count. The lambdas hold t by reference,
  // so each change starts from the state the one before it left.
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
    // Read again for each change, so one setter's count cannot cover for another that fails to
    // count. The check asks for more, not exactly one more, leaving a setter free to count several
    // times.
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
  // By default the world place is kept, so the local position is rewritten relative to A: (1, 1,
  // 1) less (5, 0, 0) is (-4, 1, 1).
  b.transform().set_parent(&a.transform());
  expect_near(b.transform().position(), {1, 1, 1});
  expect_near(b.transform().local_position(), {-4, 1, 1});
  EXPECT_EQ(a.transform().find("B"), &b.transform());
  EXPECT_EQ(&b.transform().root(), &a.transform());
  // With false the local values stay instead: with no parent above it, local (-4, 1, 1) is now
  // also the world position, so B jumps there from (1, 1, 1).
  b.transform().set_parent(nullptr, false);
  expect_near(b.transform().position(), {-4, 1, 1});
  EXPECT_EQ(a.transform().child_count(), 0u);
}

TEST(Transform, ADestroyedChildLeavesItsParent) {
  World world;
  auto& a = world->create_object("A");
  auto& b = world->create_object("B", &a.transform());
  world->create_object("C", &a.transform());
  // B is the first child, so its removal must also close the gap: C moves from index 1 to index 0.
  world->destroy_immediate(b);
  ASSERT_EQ(a.transform().child_count(), 1u);
  EXPECT_EQ(a.transform().child(0).game_object().name(), "C");
}

// World values are kept once worked out; whatever changes a transform or anything above it
// must be seen by every transform below it, however deep, and by nothing else. Each case reads
// the world values of the whole tree first (so they are kept), makes one change, and compares
// every transform with its values worked out afresh from the local values down the chain.
struct TreeChange {
  const char* name;
  void (*change)(Runtime& rt);
};

class TransformKept : public ::testing::TestWithParam<TreeChange> {};

struct Fresh {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

// Recurses up to the root and combines on the way back, reading only local values, so a stale kept
// world value cannot leak into the expected result.
Fresh fresh(const Transform& t) {
  if (t.parent() == nullptr) return {t.local_position(), t.local_rotation(), t.local_scale()};
  const Fresh p = fresh(*t.parent());
  // The local position is scaled, then turned, then added to the parent's. With a parent at (10,
  // 0, 0), turned 90 degrees about Y and scaled by 2, a child at (0, 0, 1) gives (0, 0, 2), then
  // (2, 0, 0), then (12, 0, 0).
  return {p.position + p.rotation * scale(p.scale, t.local_position()), (p.rotation * t.local_rotation()).normalized(),
          scale(p.scale, t.local_scale())};
}

TEST_P(TransformKept, ChangesReachEveryTransformBelow) {
  World world;
  Runtime& rt = world.rt();
  auto& root = rt.create_object("Root");
  auto& mid = rt.create_object("Mid", &root.transform());
  auto& leaf = rt.create_object("Leaf", &mid.transform());
  auto& tip = rt.create_object("Tip", &leaf.transform());
  auto& other = rt.create_object("Other");
  auto& branch = rt.create_object("Branch", &other.transform());
  root.transform().set_local_position({3, 1, -2});
  root.transform().set_local_euler_angles({0, 30, 0});
  mid.transform().set_local_position({0, 2, 1});
  mid.transform().set_local_euler_angles({10, 0, 5});
  mid.transform().set_local_scale({2, 1, 2});
  leaf.transform().set_local_position({1, 0, 0});
  tip.transform().set_local_position({0, 0, 3});
  tip.transform().set_local_euler_angles({0, -45, 0});
  other.transform().set_local_position({-5, 0, 7});
  other.transform().set_local_euler_angles({0, 0, 20});
  branch.transform().set_local_position({0, 1, 0});
  const std::vector<GameObject*> all = {&root, &mid, &leaf, &tip, &other, &branch};
  for (GameObject* o : all) {
    (void)o->transform().position();
    (void)o->transform().rotation();
    (void)o->transform().lossy_scale();
  }
  GetParam().change(rt);
  for (const char* name : {"Root", "Mid", "Leaf", "Tip", "Other", "Branch"}) {
    GameObject* o = rt.find(name);
    if (o == nullptr) continue;
    const Transform& t = o->transform();
    const Fresh f = fresh(t);
    // Compared with no tolerance, so fresh has to do its arithmetic in the same order as the
    // engine; regrouping a product in either could change the last bits and fail here.
    EXPECT_EQ(t.position(), f.position) << name;
    EXPECT_EQ(t.rotation(), f.rotation) << name;
    EXPECT_EQ(t.lossy_scale(), f.scale) << name;
    // transform_point goes through the kept values too.
    EXPECT_EQ(t.transform_point({1, 2, 3}), f.position + f.rotation * scale(f.scale, Vec3{1, 2, 3})) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TransformKept,
    ::testing::Values(
        TreeChange{"RootMoved",
                   [](Runtime& rt) {
                     rt.find("Root")->transform().set_local_position({9, 9, 9});
                   }},
        TreeChange{"RootTurned", [](Runtime& rt) { rt.find("Root")->transform().set_rotation(Quat::euler(5, 80, 0)); }},
        TreeChange{"MiddleScaled",
                   [](Runtime& rt) {
                     rt.find("Mid")->transform().set_local_scale({0.5f, 3, 1});
                   }},
        TreeChange{"MiddlePlacedInTheWorld",
                   [](Runtime& rt) {
                     rt.find("Mid")->transform().set_position({1, 1, 1});
                   }},
        TreeChange{"LeafMovedUnderAnotherBranch",
                   [](Runtime& rt) { rt.find("Leaf")->transform().set_parent(&rt.find("Branch")->transform()); }},
        TreeChange{"MiddleMadeARootWithoutKeepingItsPlace",
                   [](Runtime& rt) { rt.find("Mid")->transform().set_parent(nullptr, false); }},
        TreeChange{"RootPutUnderAnotherTreeThatThenMoves",
                   [](Runtime& rt) {
                     // Reading Tip between the two changes refills the kept values under the new
                     // parent, so the later move of Other has to travel over the new link, through
                     // Root, Mid and Leaf, down to Tip.
                     rt.find("Root")->transform().set_parent(&rt.find("Other")->transform(), false);
                     (void)rt.find("Tip")->transform().position();
                     rt.find("Other")->transform().set_local_position({0, 4, 0});
                   }},
        TreeChange{"OtherTreeChanged",
                   [](Runtime& rt) {
                     rt.find("Other")->transform().rotate({0, 90, 0});
                   }}),
    [](const ::testing::TestParamInfo<TreeChange>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pitlane
