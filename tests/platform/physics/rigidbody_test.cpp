/*
 * Checks how a Rigidbody behaves inside a running world: settling on a floor, fixed stepping,
 * drag, forces, kinematic motion, changes made at run time, and sleeping. Each test builds its own
 * World, creates objects through the runtime, advances time and then reads back transforms,
 * velocities or the physics step count. run_seconds advances by time and is subject to the time
 * scale, while run_fixed_steps asks for an exact number of steps. The expected numbers rest on a
 * step of 0.02 s, so one second at normal scale is 50 steps. Exact comparisons are used where a
 * body must not be touched at all, tolerances where the solver moves it.
 */
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"
#include "platform/physics/capsule_collider.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

// --- coming to rest --------------------------------------------------------------------------

struct RestCase {
  // Used as the suffix of the generated test name, so it must be unique within the suite and
  // contain nothing but characters gtest accepts.
  const char* name;
  ColliderShape shape;
  // Applied to the transform, not to the collider, so rest_y has to be worked out from the scaled
  // shape.
  Vec3 scale;
  float rest_y;  // height of the object's origin once it lies on the floor
};

class RestOnFloor : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestOnFloor, FallingBodyComesToRestOnTheFloor) {
  const RestCase& c = GetParam();
  World world;
  make_floor(world.rt());
  GameObject& o = world->create_object("Body");
  o.transform().set_position({0, 4, 0});
  o.transform().set_local_scale(c.scale);
  // Copies into the real component just the fields that matter for the kind, so a new kind needs a
  // case here as well as a helper below.
  switch (c.shape.kind) {
    case ColliderShape::Kind::Box:
      o.add_component<BoxCollider>().size = c.shape.size;
      break;
    case ColliderShape::Kind::Sphere:
      o.add_component<SphereCollider>().radius = c.shape.radius;
      break;
    case ColliderShape::Kind::Capsule: {
      auto& cap = o.add_component<CapsuleCollider>();
      cap.radius = c.shape.radius;
      cap.height = c.shape.height;
      break;
    }
    // GTEST_FAIL returns from the test body, so no Rigidbody is added and no time is run for a
    // shape that cannot fall.
    case ColliderShape::Kind::Heightfield:
      GTEST_FAIL() << "ground, not a body's shape";
  }
  auto& rb = o.add_component<Rigidbody>();

  // Looks at the body in mid-air first, so that one which jumps straight to its rest height does
  // not pass. The bounds are loose: dropping 0.2 m in 0.3 s takes an average acceleration of about
  // 4.4 m/s^2.
  world.run_seconds(0.3);
  EXPECT_LT(o.transform().position().y, 3.8f) << "it falls";
  EXPECT_LT(rb.velocity().y, -1.0f);

  world.run_seconds(4.0);
  EXPECT_NEAR(o.transform().position().y, c.rest_y, 0.05f);
  // Sideways drift would mean that the shape tipped or rolled instead of landing flat.
  EXPECT_NEAR(o.transform().position().x, 0, 0.05f);
  EXPECT_LT(rb.velocity().length(), 0.05f);
}

// Like the two helpers after it, sets the kind and the fields that go with it; the other fields
// keep their ColliderShape defaults.
ColliderShape sphere(float r) {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = r;
  return s;
}
ColliderShape box(Vec3 size) {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size;
  return s;
}
ColliderShape capsule(float r, float h) {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = r;
  s.height = h;
  return s;
}

// The floor's surface is at y = 0, so rest_y is half the scaled height. ScaledSphere gives 0.5 * 2
// = 1.0 and ScaledBox gives 1 * 0.5 / 2 = 0.25. The capsule's height includes its round ends: 3 /
// 2 = 1.5, with no radius added.
INSTANTIATE_TEST_SUITE_P(Shapes, RestOnFloor,
                         ::testing::Values(RestCase{"Sphere", sphere(0.5f), {1, 1, 1}, 0.5f},
                                           RestCase{"ScaledSphere", sphere(0.5f), {2, 2, 2}, 1.0f},
                                           RestCase{"Box", box({1, 2, 1}), {1, 1, 1}, 1.0f},
                                           RestCase{"ScaledBox", box({1, 1, 1}), {3, 0.5f, 3}, 0.25f},
                                           RestCase{"UprightCapsule", capsule(0.5f, 3.0f), {1, 1, 1}, 1.5f}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Rigidbody, CenterOffsetsTheShapeFromTheOrigin) {
  World world;
  make_floor(world.rt());
  GameObject& o = make_ball(world.rt(), {0, 3, 0});
  // Set after the ball already has its body, and the origin is expected to end up below the floor,
  // because contact depends on the collider and not on the origin.
  o.get_component<SphereCollider>()->center = {0, 1, 0};
  world.run_seconds(4.0);
  // The sphere's centre rests at 0.5, one unit above the origin.
  EXPECT_NEAR(o.transform().position().y, -0.5f, 0.05f);
}

// --- fixed steps only --------------------------------------------------------------------------

TEST(Rigidbody, NothingMovesAtTimeScaleZeroAndMotionResumesAfter) {
  World world;
  make_floor(world.rt());
  GameObject& ball = make_ball(world.rt(), {0, 5, 0});
  auto& rb = *ball.get_component<Rigidbody>();
  // Given before the pause and expected to survive it: the distance checked after resuming comes
  // from this velocity alone.
  rb.set_velocity({2, 0, 0});
  world->set_time_scale(0);
  world.run_seconds(1.0);
  // Zero steps is the stronger check, since a step with a zero time delta could also leave the
  // ball in place. The position is compared exactly for the same reason.
  EXPECT_EQ(world->service<PhysicsWorld>().step_count(), 0);
  EXPECT_EQ(ball.transform().position(), (Vec3{0, 5, 0}));

  world->set_time_scale(1);
  world.run_fixed_steps(10);
  EXPECT_EQ(world->service<PhysicsWorld>().step_count(), 10);
  EXPECT_NEAR(ball.transform().position().x, 0.4f, 1e-3f);  // 2 m/s for 0.2 s
  EXPECT_LT(ball.transform().position().y, 5.0f);
}

TEST(Rigidbody, HalfTimeScaleTakesHalfTheSteps) {
  World world;
  // The world holds no colliders or bodies, so this is the test's one use of the physics service
  // before time runs.
  world->service<PhysicsWorld>();
  world->set_time_scale(0.5f);
  world.run_seconds(1.0);
  // One second at half scale is 0.5 s of simulated time, and 0.5 / 0.02 = 25 steps.
  EXPECT_EQ(world->service<PhysicsWorld>().step_count(), 25);
}

// --- drag ---------------------------------------------------------------------------------------

struct DragCase {
  float drag;
  float speed_after_one_second;  // 10 / (1 + drag * 0.02)^50
};

class Drag : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drag, SlowsTheBodyByTheDragRule) {
  World world;
  GameObject& o = make_ball(world.rt(), {0, 0, 0});
  auto& rb = *o.get_component<Rigidbody>();
  // With gravity off, drag is the one thing changing the velocity, and y must stay at zero.
  rb.use_gravity = false;
  rb.drag = GetParam().drag;
  rb.set_velocity({10, 0, 0});
  world.run_fixed_steps(50);
  // The margin is one percent of the expected speed plus a small constant. For drag 5 that is
  // about 0.0019 around 0.0852, tight enough to tell the rule from a plain stop.
  EXPECT_NEAR(rb.velocity().x, GetParam().speed_after_one_second, GetParam().speed_after_one_second * 0.01f + 1e-3f);
  EXPECT_NEAR(rb.velocity().y, 0, 1e-4f);
}

// For drag 1, 1.02^50 is about 2.69, giving 3.7153; for drag 5, 1.1^50 is about 117.4, giving
// 0.0852. The name generator truncates drag to an int, so two values with the same whole part
// would clash as test names.
INSTANTIATE_TEST_SUITE_P(Values, Drag,
                         ::testing::Values(DragCase{0, 10.0f}, DragCase{1, 3.7153f}, DragCase{5, 0.0852f}),
                         [](const auto& p) { return "Drag" + std::to_string(static_cast<int>(p.param.drag)); });

TEST(Rigidbody, DragChangedOnALiveBodyTakesEffect) {
  World world;
  GameObject& o = make_ball(world.rt(), {0, 0, 0});
  auto& rb = *o.get_component<Rigidbody>();
  rb.use_gravity = false;
  rb.set_velocity({10, 0, 0});
  world.run_fixed_steps(10);
  EXPECT_NEAR(rb.velocity().x, 10, 1e-3f);
  // The field is written directly on a body that has already been stepped, so the simulation has
  // to pick it up later. The next 50 steps then slow it from 10 just as in the drag 1 case.
  rb.drag = 1;
  world.run_fixed_steps(50);
  EXPECT_NEAR(rb.velocity().x, 3.7153f, 0.05f);
}

// --- forces, gravity, kinematic ----------------------------------------------------------------

TEST(Rigidbody, ForceActsForOneStep) {
  World world;
  GameObject& o = make_ball(world.rt(), {0, 0, 0});
  auto& rb = *o.get_component<Rigidbody>();
  rb.use_gravity = false;
  rb.mass = 2;
  rb.add_force({100, 0, 0});  // a = 50 m/s^2 for 0.02 s
  world.run_fixed_steps(1);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-3f);
  // A force that stayed in place would add 1 m/s per step and reach 6 m/s here.
  world.run_fixed_steps(5);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-3f) << "the force was not applied again";
}

TEST(Rigidbody, WithoutGravityItFloats) {
  World world;
  GameObject& o = make_ball(world.rt(), {0, 3, 0});
  o.get_component<Rigidbody>()->use_gravity = false;
  world.run_seconds(1.0);
  EXPECT_NEAR(o.transform().position().y, 3, 1e-4f);
  // The body has been motionless for a second, so switching gravity on must take effect even if it
  // has gone to sleep.
  o.get_component<Rigidbody>()->use_gravity = true;
  world.run_seconds(0.5);
  EXPECT_LT(o.transform().position().y, 2.0f);
}

TEST(Rigidbody, KinematicBodyHoldsUntilReleased) {
  World world;
  make_floor(world.rt());
  GameObject& rock = make_ball(world.rt(), {0, 6, 0}, 0.5f, "Rock");
  auto& rb = *rock.get_component<Rigidbody>();
  rb.is_kinematic = true;
  world.run_seconds(1.0);
  EXPECT_EQ(rock.transform().position(), (Vec3{0, 6, 0}));

  rb.is_kinematic = false;
  world.run_seconds(3.0);
  EXPECT_NEAR(rock.transform().position().y, 0.5f, 0.05f);
}

TEST(Rigidbody, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
  World world;
  make_floor(world.rt());
  GameObject& ball = make_ball(world.rt(), {0, 0.5f, 0});
  GameObject& pusher = world->create_object("Pusher");
  pusher.transform().set_position({-3, 1, 0});
  pusher.add_component<BoxCollider>().size = {1, 2, 3};
  pusher.add_component<Rigidbody>().is_kinematic = true;
  world.run_seconds(1.0);  // the ball settles
  // One small move per step gives the box a speed of 0.05 / 0.02 = 2.5 m/s. A single 5 m jump
  // would carry it past the ball without pushing it. It ends at x = 2 with its front face at 2.5.
  for (int i = 0; i < 100; ++i) {
    pusher.transform().translate({0.05f, 0, 0}, false);  // 2.5 m/s
    world.run_fixed_steps(1);
  }
  EXPECT_NEAR(pusher.transform().position().x, 2, 1e-4f);
  EXPECT_GT(ball.transform().position().x, 2.4f) << "pushed ahead of the box";
}

TEST(Rigidbody, MovingTheTransformTeleportsAndKeepsTheVelocity) {
  World world;
  GameObject& o = make_ball(world.rt(), {0, 0, 0});
  auto& rb = *o.get_component<Rigidbody>();
  rb.use_gravity = false;
  rb.set_velocity({0, 0, 5});
  world.run_fixed_steps(10);
  EXPECT_NEAR(o.transform().position().z, 1.0f, 1e-3f);
  // Overwrites z = 1.0 with 0 as well, so the 0.1 checked after the next step is 5 m/s * 0.02 s
  // counted from the new position.
  o.transform().set_position({10, 2, 0});
  world.run_fixed_steps(1);
  EXPECT_NEAR(o.transform().position().x, 10, 1e-4f);
  EXPECT_NEAR(o.transform().position().y, 2, 1e-4f);
  EXPECT_NEAR(o.transform().position().z, 0.1f, 1e-3f);
  EXPECT_NEAR(rb.velocity().z, 5, 1e-3f);
}

// --- run-time changes ----------------------------------------------------------------------------

TEST(Rigidbody, AddedAtRunTimeToAnObjectWithOnlyACollider) {
  World world;
  make_floor(world.rt());
  GameObject& piece = world->create_object("Piece");
  piece.transform().set_position({0, 3, 0});
  piece.add_component<BoxCollider>().size = {1, 1, 1};
  world.run_seconds(1.0);
  EXPECT_EQ(piece.transform().position(), (Vec3{0, 3, 0})) << "a lone collider is static";

  // As the bomb's explosion does it: add a body, then set its drag.
  auto& rb = piece.add_component<Rigidbody>();
  rb.drag = 1;
  // The static collider the piece had until now must give way to the body's shape. If it stayed
  // behind at y = 3, the piece would collide with it.
  world.run_seconds(4.0);
  EXPECT_NEAR(piece.transform().position().y, 0.5f, 0.05f) << "it fell and rests on the floor, not on its old self";
}

TEST(Rigidbody, ChildCollidersMoveWithTheParentBody) {
  World world;
  make_floor(world.rt());
  GameObject& parent = world->create_object("Parent");
  parent.transform().set_position({0, 3, 0});
  GameObject& child = world->create_object("Child", &parent.transform());
  child.transform().set_local_position({0, -1, 0});
  child.add_component<BoxCollider>().size = {2, 1, 2};
  // The parent has no collider of its own, so the body must take its shape from the child,
  // including the child's offset.
  parent.add_component<Rigidbody>();
  world.run_seconds(4.0);
  // The child's box rests on the floor: child centre 0.5, parent one unit above it.
  EXPECT_NEAR(child.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(parent.transform().position().y, 1.5f, 0.05f);
}

TEST(Rigidbody, RemovingTheBodyLeavesAStaticCollider) {
  World world;
  make_floor(world.rt());
  GameObject& o = make_ball(world.rt(), {0, 5, 0});
  world.run_seconds(0.5);
  // Half a second into the drop the ball is still in the air, so the exact comparison below shows
  // that gravity no longer acts on it.
  const float y = o.transform().position().y;
  world->destroy_immediate(*o.get_component<Rigidbody>());
  world.run_seconds(1.0);
  EXPECT_EQ(o.transform().position().y, y);
  // It is still solid: a ball dropped on it rests on top.
  GameObject& top = make_ball(world.rt(), {0, y + 3, 0}, 0.5f, "Top");
  world.run_seconds(3.0);
  // Both balls have a radius of 0.5, so their centres are 1.0 apart. The upper one stays balanced
  // because it falls exactly above the lower one.
  EXPECT_NEAR(top.transform().position().y, y + 1.0f, 0.05f);
}

TEST(Rigidbody, DestroyedFloorLetsTheBodyFall) {
  World world;
  GameObject& floor = make_floor(world.rt());
  GameObject& ball = make_ball(world.rt(), {0, 0.5f, 0});
  world.run_seconds(3.0);  // asleep on the floor by now
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
  world->destroy(floor);
  // Losing its support has to wake the ball; a body left asleep would hang at 0.5.
  world.run_seconds(1.0);
  EXPECT_LT(ball.transform().position().y, -2.0f);
}

// --- sleeping ---------------------------------------------------------------------------------

// A crate resting on the floor sleeps; a change elsewhere in the world leaves it asleep, and a
// change that touches it (its support going, scenery moved into it, a push) wakes it.
struct WakeCase {
  const char* name;
  // Expected state after a single fixed step following the change.
  bool wakes;
  // A plain function pointer, so the lambdas below cannot capture and get all they need as
  // arguments. It may run steps of its own before making the change under test.
  void (*change)(World& world, GameObject& crate, GameObject& floor);
};

class Sleep : public ::testing::TestWithParam<WakeCase> {};

TEST_P(Sleep, RestingBodySleepsUntilSomethingNearItChanges) {
  World world;
  GameObject& floor = make_floor(world.rt());
  GameObject& crate = world->create_object("Crate");
  crate.transform().set_position({0, 0.5f, 0});
  crate.add_component<BoxCollider>();
  auto& body = crate.add_component<Rigidbody>();
  world.run_seconds(3.0);
  // Fatal on purpose: if the crate were still awake, the cases that expect a wake would prove
  // nothing.
  ASSERT_TRUE(body.is_sleeping()) << "a body at rest falls asleep";
  const Vec3 rest = crate.transform().position();

  GetParam().change(world, crate, floor);
  world.run_fixed_steps(1);
  EXPECT_EQ(!body.is_sleeping(), GetParam().wakes);
  world.run_seconds(1.0);
  if (GetParam().wakes) {
    EXPECT_GT((crate.transform().position() - rest).length(), 0.05f) << "woken, it moves";
  } else {
    // Exact equality, because even a tiny correction by the solver would mean that the body was
    // simulated.
    EXPECT_EQ(crate.transform().position(), rest) << "asleep, it stays exactly where it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, Sleep,
                         ::testing::Values(WakeCase{"FarSceneryMoved", false,
                                                    [](World& w, GameObject&, GameObject&) {
                                                      GameObject& post = w->create_object("Post");
                                                      post.transform().set_position({15, 1, 15});
                                                      post.add_component<BoxCollider>();
                                                      // Lets physics take in the post at its first
                                                      // position, so that what follows is a move of known
                                                      // scenery and not a creation.
                                                      w.run_fixed_steps(1);
                                                      post.transform().set_position({16, 1, 15});
                                                    }},
                                           WakeCase{"TriggerAroundItRemoved", false,
                                                    [](World& w, GameObject&, GameObject&) {
                                                      // The zone encloses the crate but gives it no
                                                      // support, so overlap alone must not count as a
                                                      // reason to wake it.
                                                      GameObject& zone = make_trigger_box(w.rt(), {0, 1, 0}, {4, 4, 4});
                                                      w.run_fixed_steps(1);
                                                      w->destroy_immediate(zone);
                                                    }},
                                           WakeCase{"FarBodyRemoved", false,
                                                    [](World& w, GameObject&, GameObject&) {
                                                      GameObject& ball = make_ball(w.rt(), {15, 0.5f, -15});
                                                      w.run_fixed_steps(1);
                                                      w->destroy_immediate(ball);
                                                    }},
                                           WakeCase{"SupportRemoved", true,
                                                    [](World& w, GameObject&, GameObject& floor) {
                                                      w->destroy_immediate(floor);
                                                    }},
                                           WakeCase{"SceneryMovedIntoIt", true,
                                                    [](World& w, GameObject&, GameObject&) {
                                                      GameObject& post = w->create_object("Post");
                                                      post.transform().set_position({3, 0.5f, 0});
                                                      post.add_component<BoxCollider>();
                                                      w.run_fixed_steps(1);
                                                      // From a clear gap to centres 0.8 apart: with boxes
                                                      // one unit wide that is an overlap of 0.2, which
                                                      // pushes the crate aside.
                                                      post.transform().set_position({0.8f, 0.5f, 0});
                                                    }},
                                           WakeCase{"Pushed", true,
                                                    [](World&, GameObject& crate, GameObject&) {
                                                      // No object is moved or destroyed in this case, so
                                                      // the wake has to come from the impulse itself.
                                                      crate.get_component<Rigidbody>()->add_impulse({3, 0, 0});
                                                    }}),
                         [](const ::testing::TestParamInfo<WakeCase>& p) { return std::string(p.param.name); });

TEST(Rigidbody, ColliderChangedOnASleepingBodyTakesEffect) {
  World world;
  make_floor(world.rt());
  GameObject& crate = world->create_object("Crate");
  crate.transform().set_position({0, 0.5f, 0});
  auto& box = crate.add_component<BoxCollider>();
  auto& body = crate.add_component<Rigidbody>();
  world.run_seconds(3.0);
  ASSERT_TRUE(body.is_sleeping());
  // Baseline for showing that the size change really leads to a new shape being built.
  const std::int64_t builds = world->service<PhysicsWorld>().shape_build_count();
  // Around a centre at 0.5 the box now reaches from -1 to 2, so it must be pushed up by one unit
  // to rest at 1.5.
  box.size = {1, 3, 1};  // taller: it must stand up out of the floor, asleep or not
  world.run_seconds(2.0);
  EXPECT_GT(world->service<PhysicsWorld>().shape_build_count(), builds);
  EXPECT_NEAR(crate.transform().position().y, 1.5f, 0.05f);
}

TEST(Rigidbody, DeactivatedBodyStopsAndResumes) {
  World world;
  GameObject& o = make_ball(world.rt(), {0, 10, 0});
  world.run_seconds(0.5);
  o.set_active(false);
  // Read after deactivation, so any movement from here on is the fault of a body that is still
  // being simulated.
  const Vec3 at = o.transform().position();
  world.run_seconds(1.0);
  EXPECT_EQ(o.transform().position(), at);
  o.set_active(true);
  world.run_seconds(0.2);
  EXPECT_LT(o.transform().position().y, at.y);
}

TEST(Rigidbody, BuiltInASceneWithFieldsSetAfterAdding) {
  World world;
  world.scene("Drop", [](Runtime& rt) {
    make_floor(rt);
    GameObject& o = rt.create_object("Crate");
    o.transform().set_position({2, 5, 0});
    auto& box = o.add_component<BoxCollider>();
    auto& rb = o.add_component<Rigidbody>();
    // Both fields are set after the body was added, so values captured at add time would be stale;
    // the rest height of 1.0 is half of this size.
    box.size = {2, 2, 2};
    rb.mass = 50;
  });
  world.load("Drop");
  world.run_seconds(4.0);
  GameObject* crate = world->find("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.05f);
  // Loading another scene clears the world without leaving bodies behind.
  world.scene("Empty", [](Runtime&) {});
  world.load("Empty");
  world.run_seconds(0.1);
  // The ray goes straight down through the spot where crate and floor were, so either one left
  // behind would be hit.
  EXPECT_FALSE(world->service<PhysicsWorld>().raycast({2, 10, 0}, {0, -1, 0}, 100));
}

}  // namespace
}  // namespace pitlane::testing
