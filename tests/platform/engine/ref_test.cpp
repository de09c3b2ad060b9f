/*
 * Checks that a Ref notices the end of its target, whether an object or a component, and is not
 * fooled when the slot is used again. Objects are made and destroyed through a World, and the Refs
 * are tested before and after.
 */
#include "platform/engine/ref.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

struct Part : Component {
  int value = 7;
};

TEST(Ref, TestsFalseOnceItsTargetIsGoneEvenWhenTheSlotIsReused) {
  World world;
  auto& first = world->create_object("First");
  auto& part = first.add_component<Part>();
  Ref<GameObject> object_ref(first);
  Ref<Part> part_ref(part);
  Ref<Component> base_ref = part_ref;
  // Copied now, because first cannot be asked once it is destroyed.
  const auto object_slot = first.slot();
  ASSERT_TRUE(object_ref);
  EXPECT_EQ(part_ref.get(), &part);
  EXPECT_EQ(base_ref.get(), &part);

  // Destroying the object takes its component along, so all three handles go empty.
  world->destroy_immediate(first);
  EXPECT_FALSE(object_ref);
  EXPECT_FALSE(part_ref);
  EXPECT_FALSE(base_ref);
  EXPECT_EQ(part_ref.get(), nullptr);

  // The freed slots are handed out again; the old handles must not see the newcomers.
  auto& second = world->create_object("Second");
  auto& other = second.add_component<Part>();
  // Either newcomer may land in the freed slot; this proves that reuse really took place.
  EXPECT_TRUE(second.slot() == object_slot || other.slot() == object_slot);
  EXPECT_FALSE(object_ref);
  EXPECT_FALSE(part_ref);
  EXPECT_TRUE(Ref<GameObject>(second));
  EXPECT_FALSE(Ref<GameObject>(second) == object_ref);
}

TEST(Ref, NullAndCopiesCompareByTarget) {
  World world;
  auto& a = world->create_object("A");
  Ref<GameObject> empty;
  Ref<GameObject> null = nullptr;
  EXPECT_FALSE(empty);
  EXPECT_TRUE(empty == null);
  Ref<GameObject> r1(a);
  Ref<GameObject> r2 = r1;
  EXPECT_TRUE(r1 == r2);
  // Clears this handle only; the target and r1 are untouched.
  r2.reset();
  EXPECT_FALSE(r2);
  EXPECT_TRUE(r1);
}

TEST(Ref, AComponentRefDiesWithAComponentDestroyedAlone) {
  World world;
  auto& o = world->create_object("O");
  Ref<Part> r(o.add_component<Part>());
  world->destroy(*r);
  EXPECT_TRUE(r) << "deferred: valid until the frame ends";
  world.frame();
  EXPECT_FALSE(r);
  EXPECT_TRUE(Ref<GameObject>(o));
}

}  // namespace
}  // namespace pitlane
