#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "physics_test_util.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/sphere_collider.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

// A ball dropped from y = 6 through a trigger box around y = 3 onto the floor.
class DropThroughTrigger : public ::testing::Test {
 protected:
  void SetUp() override {
    make_floor(world.rt());
    trigger = &make_trigger_box(world.rt(), {0, 3, 0}, {4, 1, 4});
    trigger_log = &trigger->add_component<TriggerLog>();
    second_log = &trigger->add_component<TriggerLog>();
    disabled_log = &trigger->add_component<TriggerLog>();
    disabled_log->set_enabled(false);
    ball = &make_ball(world.rt(), {0, 6, 0});
    ball_log = &ball->add_component<TriggerLog>();
  }

  PhysicsWorld& physics() { return world->service<PhysicsWorld>(); }

  World world;
  GameObject* trigger = nullptr;
  GameObject* ball = nullptr;
  TriggerLog* trigger_log = nullptr;
  TriggerLog* second_log = nullptr;
  TriggerLog* disabled_log = nullptr;
  TriggerLog* ball_log = nullptr;
};

TEST_F(DropThroughTrigger, FiresOnceOnEveryEnabledComponentOfBothParties) {
  world.run_seconds(4.0);
  ASSERT_NEAR(ball->transform().position().y, 0.5f, 0.05f) << "the trigger did not stop the ball";
  ASSERT_EQ(trigger_log->hits.size(), 1u);
  EXPECT_EQ(trigger_log->hits[0].other, "Ball");
  ASSERT_EQ(second_log->hits.size(), 1u);
  EXPECT_TRUE(disabled_log->hits.empty());
  ASSERT_EQ(ball_log->hits.size(), 1u);
  EXPECT_EQ(ball_log->hits[0].other, "Trigger");
}

TEST_F(DropThroughTrigger, CallbackRunsAfterTheStepInWhichTheContactBegan) {
  // Step until the first callback, checking the overlap one step at a time.
  std::int64_t first_touching_step = -1;
  for (int i = 0; i < 200 && trigger_log->hits.empty(); ++i) {
    world.run_fixed_steps(1);
    const float y = ball->transform().position().y;
    if (first_touching_step < 0 && y - 0.5f <= 3.5f) first_touching_step = physics().step_count();
  }
  ASSERT_EQ(trigger_log->hits.size(), 1u);
  const auto& hit = trigger_log->hits[0];
  // Same step as the overlap began, and the ball was already where that step put it.
  EXPECT_EQ(hit.physics_steps, first_touching_step);
  EXPECT_LE(hit.other_position.y - 0.5f, 3.5f);
  EXPECT_GT(hit.other_position.y + 0.5f, 2.5f);
  EXPECT_EQ(ball_log->hits[0].physics_steps, first_touching_step);
}

TEST_F(DropThroughTrigger, NothingFiresAtTimeScaleZero) {
  ball->transform().set_position({0, 3.2f, 0});  // already inside the volume
  world->set_time_scale(0);
  world.run_seconds(2.0);
  EXPECT_TRUE(trigger_log->hits.empty());
  EXPECT_TRUE(ball_log->hits.empty());
  world->set_time_scale(1);
  world.run_fixed_steps(1);
  EXPECT_EQ(trigger_log->hits.size(), 1u);
  EXPECT_EQ(ball_log->hits.size(), 1u);
}

TEST_F(DropThroughTrigger, DestroyedTriggerLeavesTheWorldWithoutACallback) {
  world.run_seconds(0.2);
  world->destroy(*trigger);
  world.run_seconds(3.0);
  EXPECT_TRUE(ball_log->hits.empty());
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

TEST_F(DropThroughTrigger, DestroyedBallLeavesTheWorldWithoutACallback) {
  world.run_seconds(0.2);
  world->destroy_immediate(*ball);
  world.run_seconds(3.0);
  EXPECT_TRUE(trigger_log->hits.empty());
}

TEST_F(DropThroughTrigger, ObjectAwaitingDestructionTakesPartInNoContact) {
  ball->get_component<Rigidbody>()->is_kinematic = true;
  ball->transform().set_position({0, 3, 0});
  world->destroy(*trigger);  // goes at the end of the frame; the frame's steps still run
  world.frame(0.1f);
  EXPECT_EQ(world->find("Trigger"), nullptr);
  EXPECT_TRUE(ball_log->hits.empty());
}

// A party destroyed by the other party's callback gets no callback of its own, and nothing
// touches the freed collider.
struct DestroyOther : Component {
  int calls = 0;
  void on_trigger_enter(Collider& other) override {
    ++calls;
    runtime().destroy_immediate(other.game_object());
  }
};

TEST_F(DropThroughTrigger, PartyDestroyedDuringTheCallbackIsSkipped) {
  auto& killer = trigger->add_component<DestroyOther>();
  world.run_seconds(3.0);
  EXPECT_EQ(killer.calls, 1);
  EXPECT_EQ(world->find("Ball"), nullptr);
  EXPECT_EQ(physics().contact_count(), 0u);
}

TEST_F(DropThroughTrigger, DeactivatedTriggerFiresAgainWhenReactivatedAroundTheBall) {
  ball->get_component<Rigidbody>()->is_kinematic = true;
  ball->transform().set_position({0, 3, 0});
  world.run_fixed_steps(2);
  ASSERT_EQ(trigger_log->hits.size(), 1u);
  world.run_fixed_steps(10);
  EXPECT_EQ(trigger_log->hits.size(), 1u) << "staying inside is not a new contact";
  trigger->set_active(false);
  world.run_fixed_steps(5);
  EXPECT_EQ(trigger_log->hits.size(), 1u);
  trigger->set_active(true);
  world.run_fixed_steps(1);
  EXPECT_EQ(trigger_log->hits.size(), 2u);
  EXPECT_EQ(ball_log->hits.size(), 2u);
}

// The end trigger of a level deactivates itself in its callback; the car still hears of it.
struct DeactivateSelf : Component {
  void on_trigger_enter(Collider& /*other*/) override { game_object().set_active(false); }
};

TEST_F(DropThroughTrigger, TriggerThatDeactivatesItselfStillReachesTheOtherParty) {
  trigger->add_component<DeactivateSelf>();
  world.run_seconds(3.0);
  EXPECT_FALSE(trigger->active_self());
  EXPECT_EQ(ball_log->hits.size(), 1u);
}

TEST(Triggers, NarrowPhaseDecidesNotTheBoundingBoxes) {
  World world;
  // A box turned 45 degrees: its bounding box reaches 1.41 from the centre, its faces only 1.
  GameObject& trigger = make_trigger_box(world.rt(), {0, 0, 0}, {2, 2, 2});
  trigger.transform().set_euler_angles({0, 45, 0});
  auto& log = trigger.add_component<TriggerLog>();
  GameObject& probe = make_ball(world.rt(), {1.2f, 0, 1.2f}, 0.1f, "Probe");
  probe.get_component<Rigidbody>()->is_kinematic = true;
  world.run_fixed_steps(5);
  EXPECT_TRUE(log.hits.empty()) << "inside the bounding box, outside the shape";
  probe.transform().set_position({0.6f, 0, 0.6f});
  world.run_fixed_steps(1);
  EXPECT_EQ(log.hits.size(), 1u);
}

// The broadphase keeps a moving body's box well ahead of it, so its pair with the trigger comes
// steps before the two meet: the contact still begins in the step their shapes first touch.
TEST(Triggers, AFastBodyEntersWhenItsShapeReachesTheTrigger) {
  World world;
  GameObject& gate = make_trigger_box(world.rt(), {0, 0, 0}, {2, 2, 2}, "Gate");
  auto& log = gate.add_component<TriggerLog>();
  GameObject& ball = make_ball(world.rt(), {-12, 0, 0}, 0.5f, "Ball");
  auto& rb = *ball.get_component<Rigidbody>();
  rb.use_gravity = false;
  rb.set_velocity({20, 0, 0});  // 0.4 m a step
  world.run_fixed_steps(40);
  ASSERT_EQ(log.hits.size(), 1u);
  // The ball's face reaches the gate's at x = -1 once its centre passes -1.5, and not a step before.
  const float x = log.hits[0].other_position.x;
  EXPECT_GE(x, -1.5f - 1e-3f) << "entered before touching";
  EXPECT_LT(x, -1.5f + 0.4f) << "entered a step late";
}

TEST(Triggers, BodyGrazingATriggersFaceEntersOnce) {
  World world;
  GameObject& pad = make_trigger_box(world.rt(), {0, 0.5f, 0}, {4, 1, 4}, "Pad");
  auto& log = pad.add_component<TriggerLog>();
  GameObject& ball = make_ball(world.rt(), {0, 1.5f, 0});
  ball.get_component<Rigidbody>()->is_kinematic = true;
  // Resting on the top face, with the jitter of a settling body.
  for (int i = 0; i < 60; ++i) {
    ball.transform().set_position({0, 1.5f + ((i % 3) - 1) * 0.004f, 0});
    world.run_fixed_steps(1);
  }
  EXPECT_EQ(log.hits.size(), 1u);
  ball.transform().set_position({0, 2.0f, 0});
  world.run_fixed_steps(1);
  ball.transform().set_position({0, 1.45f, 0});
  world.run_fixed_steps(1);
  EXPECT_EQ(log.hits.size(), 2u) << "after leaving, touching again is a new contact";
}

TEST(Triggers, TurningATriggerSolidMakesItBlock) {
  World world;
  make_floor(world.rt());
  GameObject& shelf = make_trigger_box(world.rt(), {0, 3, 0}, {4, 1, 4}, "Shelf");
  GameObject& ball = make_ball(world.rt(), {0, 6, 0});
  world.run_seconds(2.0);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << "fell through the trigger";
  ball.transform().set_position({0, 6, 0});
  shelf.get_component<Collider>()->is_trigger = false;
  world.run_seconds(2.0);
  EXPECT_NEAR(ball.transform().position().y, 4.0f, 0.05f) << "rests on the shelf";
}

TEST(Triggers, SceneryOverlappingATriggerIsNoContact) {
  World world;
  make_floor(world.rt());
  GameObject& goal = make_trigger_box(world.rt(), {0, 0, 0}, {4, 4, 4}, "Goal");
  auto& log = goal.add_component<TriggerLog>();
  world.run_seconds(1.0);
  EXPECT_TRUE(log.hits.empty());
}

TEST(Triggers, MovingTriggerEntersARestingBody) {
  World world;
  make_floor(world.rt());
  GameObject& crate = world->create_object("Crate");
  crate.transform().set_position({0, 0.5f, 0});
  crate.add_component<BoxCollider>();
  crate.add_component<Rigidbody>();
  auto& crate_log = crate.add_component<TriggerLog>();
  world.run_seconds(2.0);

  // A trigger on a child of a kinematic body, as a sensor on a vehicle would be.
  GameObject& sweeper = world->create_object("Sweeper");
  sweeper.transform().set_position({-5, 1.3f, 0});
  sweeper.add_component<Rigidbody>().is_kinematic = true;
  GameObject& sensor = world->create_object("Sensor", &sweeper.transform());
  auto& sphere = sensor.add_component<SphereCollider>();
  sphere.radius = 1;
  sphere.is_trigger = true;
  auto& sensor_log = sensor.add_component<TriggerLog>();
  for (int i = 0; i < 100; ++i) {
    sweeper.transform().translate({0.1f, 0, 0}, false);
    world.run_fixed_steps(1);
  }
  ASSERT_EQ(sensor_log.hits.size(), 1u);
  EXPECT_EQ(sensor_log.hits[0].other, "Crate");
  ASSERT_EQ(crate_log.hits.size(), 1u);
  EXPECT_EQ(crate_log.hits[0].other, "Sensor");
  EXPECT_NEAR(crate.transform().position().x, 0, 0.01f) << "a trigger pushes nothing";
}

TEST(Triggers, TwoMovingTriggersMeetOnce) {
  World world;
  auto make = [&](const char* name, float x, float vx) -> TriggerLog& {
    GameObject& o = make_ball(world.rt(), {x, 0, 0}, 0.5f, name);
    o.get_component<SphereCollider>()->is_trigger = true;
    auto& rb = *o.get_component<Rigidbody>();
    rb.use_gravity = false;
    rb.set_velocity({vx, 0, 0});
    return o.add_component<TriggerLog>();
  };
  TriggerLog& a = make("A", -3, 2);
  TriggerLog& b = make("B", 3, -2);
  world.run_seconds(2.0);
  ASSERT_EQ(a.hits.size(), 1u);
  ASSERT_EQ(b.hits.size(), 1u);
  EXPECT_EQ(a.hits[0].other, "B");
  EXPECT_EQ(b.hits[0].other, "A");
}

TEST(Triggers, ContactWithAPartOfACompoundNamesThatPart) {
  World world;
  GameObject& trigger = make_trigger_box(world.rt(), {5, 0, 0}, {1, 4, 4});
  auto& log = trigger.add_component<TriggerLog>();
  GameObject& body = world->create_object("Body");
  auto& rb = body.add_component<Rigidbody>();
  rb.use_gravity = false;
  body.add_component<SphereCollider>().radius = 0.5f;
  GameObject& nose = world->create_object("Nose", &body.transform());
  nose.transform().set_local_position({2, 0, 0});
  nose.add_component<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  rb.set_velocity({2, 0, 0});
  world.run_seconds(1.5);  // the nose is in, the sphere not yet
  ASSERT_EQ(log.hits.size(), 1u);
  EXPECT_EQ(log.hits[0].other, "Nose");
  world.run_seconds(1.0);
  ASSERT_EQ(log.hits.size(), 2u);
  EXPECT_EQ(log.hits[1].other, "Body");
}

TEST(Triggers, InjectedContactCallsBothSidesAtOnce) {
  World world;
  GameObject& a = make_trigger_box(world.rt(), {0, 0, 0}, {1, 1, 1}, "A");
  GameObject& b = make_trigger_box(world.rt(), {100, 0, 0}, {1, 1, 1}, "B");
  auto& la = a.add_component<TriggerLog>();
  auto& lb = b.add_component<TriggerLog>();
  world->service<PhysicsWorld>().inject_trigger_enter(*a.get_component<Collider>(), *b.get_component<Collider>());
  ASSERT_EQ(la.hits.size(), 1u);
  ASSERT_EQ(lb.hits.size(), 1u);
  EXPECT_EQ(la.hits[0].other, "B");
  EXPECT_EQ(lb.hits[0].other, "A");
  EXPECT_EQ(la.hits[0].physics_steps, 0);
}

TEST(Bodies, ATurningBodyKeepsItsShapes) {
  World world;
  GameObject& body = world->create_object("Spinner");
  auto& rb = body.add_component<Rigidbody>();
  rb.use_gravity = false;
  body.add_component<BoxCollider>().center = {0.3f, 0, 0};
  GameObject& arm = world->create_object("Arm", &body.transform());
  arm.transform().set_local_position({2, 0.5f, 0});
  arm.transform().set_local_euler_angles({0, 30, 0});
  arm.add_component<SphereCollider>().center = {0, 0.2f, 0};
  rb.set_angular_velocity({0.7f, 3, 1.1f});
  world.run_fixed_steps(2);
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  const auto builds = physics.shape_build_count();
  world.run_fixed_steps(50);
  EXPECT_EQ(physics.shape_build_count(), builds) << "rebuilt while only turning";
  EXPECT_NE(body.transform().rotation(), Quat::identity());
  // The arm's sphere is where the hierarchy says it is.
  RaycastHit hit;
  const Vec3 sphere_centre = arm.transform().transform_point({0, 0.2f, 0});
  ASSERT_TRUE(physics.raycast(sphere_centre + Vec3{0, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.collider->name(), "Arm");
  EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
}

// --- queries -----------------------------------------------------------------------------------

TEST(Raycast, HitsTheFirstSolidColliderAndSkipsTriggers) {
  World world;
  make_floor(world.rt());
  make_trigger_box(world.rt(), {0, 3, 0}, {2, 2, 2});
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -2, 0}, 50, &hit));
  EXPECT_EQ(hit.collider->name(), "Floor");
  EXPECT_NEAR(hit.distance, 10, 1e-3f);
  EXPECT_NEAR(hit.point.y, 0, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);

  ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, 50, &hit, /*hit_triggers=*/true));
  EXPECT_EQ(hit.collider->name(), "Trigger");
  EXPECT_NEAR(hit.distance, 6, 1e-3f);

  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 9.5f)) << "beyond max_distance";
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, 1, 0}, 50));
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, 0, 0}, 50)) << "no direction";
}

TEST(Raycast, SeesCollidersAddedAndMovedThisFrame) {
  World world;
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  GameObject& wall = world->create_object("Wall");
  wall.transform().set_position({0, 0, 5});
  wall.add_component<BoxCollider>().size = {4, 4, 1};
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  wall.transform().set_position({0, 0, 8});
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  wall.set_active(false);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 20));
}

// The world reads no transform chain while none of the transforms its colliders hang from
// changed: every kind of move made by code between steps must still reach the next query.
struct CodeMove {
  const char* name;
  float distance;  // to the wall's face along +Z from the origin, after the move
  void (*move)(Transform& wall, Transform& holder, Transform& other);
};

class RaycastAfterACodeMove : public ::testing::TestWithParam<CodeMove> {};

TEST_P(RaycastAfterACodeMove, SeesTheWallWhereItNowIs) {
  World world;
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  // A 1 m thick wall 5 m ahead (face at 4.5 m), hung below a holder; a ball keeps a body
  // moving so the steps write poses back while the wall stands still.
  GameObject& holder = world->create_object("Holder");
  GameObject& other = world->create_object("Other");
  other.transform().set_position({0, 0, 10});
  GameObject& wall = world->create_object("Wall", &holder.transform());
  wall.transform().set_local_position({0, 0, 5});
  wall.add_component<BoxCollider>().size = {4, 4, 1};
  auto& ball = *make_ball(world.rt(), {20, 5, 0}).get_component<Rigidbody>();
  ball.use_gravity = false;
  ball.set_velocity({0, 0, 1});
  world.run_fixed_steps(3);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 40, &hit));
  ASSERT_NEAR(hit.distance, 4.5f, 1e-3f);

  GetParam().move(wall.transform(), holder.transform(), other.transform());
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 40, &hit)) << "at once";
  EXPECT_NEAR(hit.distance, GetParam().distance, 1e-3f);
  world.run_fixed_steps(2);
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 40, &hit)) << "after steps";
  EXPECT_NEAR(hit.distance, GetParam().distance, 1e-3f);
  EXPECT_EQ(hit.collider->name(), "Wall");
}

INSTANTIATE_TEST_SUITE_P(Moves, RaycastAfterACodeMove,
                         ::testing::Values(CodeMove{"WallLocalPosition", 6.5f,
                                                    [](Transform& w, Transform&, Transform&) {
                                                      w.set_local_position({0, 0, 7});
                                                    }},
                                           CodeMove{"WallWorldPosition", 2.5f,
                                                    [](Transform& w, Transform&, Transform&) {
                                                      w.set_position({0, 0, 3});
                                                    }},
                                           CodeMove{"HolderLocalPosition", 5.5f,
                                                    [](Transform&, Transform& h, Transform&) {
                                                      h.set_local_position({0, 0, 1});
                                                    }},
                                           CodeMove{"HolderTranslated", 3.5f,
                                                    [](Transform&, Transform& h, Transform&) {
                                                      h.translate({0, 0, -1});
                                                    }},
                                           CodeMove{"HolderScaled", 9.0f,
                                                    [](Transform&, Transform& h, Transform&) {
                                                      h.set_local_scale({1, 1, 2});
                                                    }},
                                           // Turned half round, the holder's -Z points ahead.
                                           CodeMove{"HolderTurnedHalfRound", 7.5f,
                                                    [](Transform& w, Transform& h, Transform&) {
                                                      h.rotate({0, 180, 0});
                                                      w.set_local_position({0, 0, -8});
                                                    }},
                                           CodeMove{"WallReparented", 14.5f,
                                                    [](Transform& w, Transform&, Transform& o) {
                                                      w.set_parent(&o, /*keep_world=*/false);
                                                    }},
                                           CodeMove{"HolderLookingBack", 5.5f,
                                                    [](Transform& w, Transform& h, Transform&) {
                                                      h.look_at({0, 0, -1});
                                                      w.set_local_position({0, 0, -6});
                                                    }}),
                         [](const ::testing::TestParamInfo<CodeMove>& p) { return std::string(p.param.name); });

// The world reads no collider while none of their fields changed: every kind of field write
// made by code between steps, after steps have run, must still reach the next query.
struct FieldWrite {
  const char* name;
  float before;  // along +Z from the origin to the target's solid face before the write
  float after;   // ... and after it; < 0: the ray meets nothing
  void (*build)(GameObject& target);
  void (*write)(GameObject& target);
};

class RaycastAfterAFieldWrite : public ::testing::TestWithParam<FieldWrite> {};

TEST_P(RaycastAfterAFieldWrite, SeesTheColliderAsItNowIs) {
  World world;
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  // The target stands 5 m ahead; a ball keeps a body moving so the steps write poses back
  // while the target stands still.
  GameObject& target = world->create_object("Target");
  target.transform().set_position({0, 0, 5});
  GetParam().build(target);
  auto& ball = *make_ball(world.rt(), {20, 5, 0}).get_component<Rigidbody>();
  ball.use_gravity = false;
  ball.set_velocity({0, 0, 1});
  world.run_fixed_steps(3);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 40, &hit));
  ASSERT_NEAR(hit.distance, GetParam().before, 0.01f);

  GetParam().write(target);
  for (const char* when : {"at once", "after steps"}) {
    const bool hits = physics.raycast({0, 0, 0}, {0, 0, 1}, 40, &hit);
    if (GetParam().after < 0) {
      EXPECT_FALSE(hits) << when;
    } else {
      ASSERT_TRUE(hits) << when;
      EXPECT_NEAR(hit.distance, GetParam().after, 0.01f) << when;
      EXPECT_EQ(hit.collider->name(), "Target") << when;
    }
    world.run_fixed_steps(2);
  }
}

void add_box(GameObject& t) { t.add_component<BoxCollider>().size = {4, 4, 1}; }  // face at 4.5 m

// A 2 x 2 m grid of flat heights turned upright: the target's -90 degrees about x make its +y
// face the ray and spread it along x and y around the ray; heights stand out towards -z.
std::shared_ptr<const HeightGrid> flat_grid(float height) {
  auto grid = std::make_shared<HeightGrid>();
  grid->columns = 2;
  grid->rows = 2;
  grid->cell = 2;
  grid->heights.assign(4, height);
  return grid;
}

void add_upright_grid(GameObject& t) {
  t.transform().set_rotation(Quat::euler(-90, 0, 0));
  t.transform().set_position({-1, -1, 6});
  t.add_component<HeightfieldCollider>().grid = flat_grid(1);  // face at 5 m
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RaycastAfterAFieldWrite,
    ::testing::Values(FieldWrite{"BoxSize", 4.5f, 4.0f, add_box,
                                 [](GameObject& o) {
                                   o.get_component<BoxCollider>()->size = Vec3{4, 4, 2};
                                 }},
                      FieldWrite{"BoxCentre", 4.5f, 3.5f, add_box,
                                 [](GameObject& o) {
                                   o.get_component<BoxCollider>()->center = Vec3{0, 0, -1};
                                 }},
                      FieldWrite{"BoxCentreMovedAside", 4.5f, -1.0f, add_box,
                                 [](GameObject& o) {
                                   o.get_component<BoxCollider>()->center = Vec3{10, 0, 0};
                                 }},
                      FieldWrite{"BoxMadeATrigger", 4.5f, -1.0f, add_box,
                                 [](GameObject& o) { o.get_component<BoxCollider>()->is_trigger = true; }},
                      FieldWrite{"SphereRadius", 4.5f, 3.0f, [](GameObject& o) { o.add_component<SphereCollider>(); },
                                 [](GameObject& o) { o.get_component<SphereCollider>()->radius = 2.0f; }},
                      FieldWrite{"CapsuleRadiusAndHeight", 4.5f, 3.5f,
                                 [](GameObject& o) { o.add_component<CapsuleCollider>(); },
                                 [](GameObject& o) {
                                   auto* c = o.get_component<CapsuleCollider>();
                                   c->radius = 1.5f;
                                   c->height = 4.0f;
                                 }},
                      FieldWrite{"HeightfieldGivenANewGrid", 5.0f, 3.0f, add_upright_grid,
                                 [](GameObject& o) { o.get_component<HeightfieldCollider>()->grid = flat_grid(3); }}),
    [](const ::testing::TestParamInfo<FieldWrite>& p) { return std::string(p.param.name); });

// --- rays through NearbyObjects ------------------------------------------------------------------

// A nearby ray must find exactly what the world's own ray finds, while the world changes under
// a NearbyObjects filled earlier: hills, scenery of every shape, a ball rolling in and coming to
// rest, a kinematic block sweeping through, scenery moved, added and removed by code.
struct NearbyChange {
  const char* name;
  // Called before every round of rays, after the world stepped; `round` counts from 0.
  void (*change)(Runtime& rt, int round);
};

class NearbyRays : public ::testing::TestWithParam<NearbyChange> {};

std::shared_ptr<const HeightGrid> hills(std::uint32_t seed) {
  std::mt19937 dice(seed);
  std::uniform_real_distribution<float> height(0.0f, 3.0f);
  auto grid = std::make_shared<HeightGrid>();
  grid->columns = 31;
  grid->rows = 31;
  grid->cell = 2;
  grid->heights.resize(31 * 31);
  for (float& h : grid->heights) h = height(dice);
  return grid;
}

TEST_P(NearbyRays, FindWhatTheWorldFinds) {
  World world;
  Runtime& rt = world.rt();
  PhysicsWorld& physics = rt.service<PhysicsWorld>();
  GameObject& ground = rt.create_object("Hills");
  ground.transform().set_position({-30, -1, -30});
  ground.add_component<HeightfieldCollider>().grid = hills(7);
  std::mt19937 dice(11);
  std::uniform_real_distribution<float> across(-25.0f, 25.0f);
  for (int i = 0; i < 24; ++i) {
    GameObject& o = rt.create_object("Scenery" + std::to_string(i));
    o.transform().set_position({across(dice), 2.5f, across(dice)});
    o.transform().set_rotation(Quat::euler(0, across(dice) * 7, across(dice)));
    switch (i % 3) {
      case 0:
        o.add_component<BoxCollider>().size = Vec3{1.5f, 3, 0.5f};
        break;
      case 1:
        o.add_component<SphereCollider>().radius = 1.2f;
        break;
      default:
        o.add_component<CapsuleCollider>().radius = 0.6f;
        break;
    }
  }
  make_trigger_box(rt, {0, 2, 0}, {6, 4, 6});  // solid rays pass through it
  // One that fills again at almost every ray, and one that holds the area the rays keep to
  // for ten rounds at a time, so only the world's changes make it fill again.
  NearbyObjects small(1.0f);
  NearbyObjects held(30.0f);
  const Vec3 centres[] = {{0, 4, 0}, {15, 4, 10}, {-15, 4, -10}, {5, 4, -15}};
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> length(0.2f, 8.0f);
  int hits = 0;
  for (int round = 0; round < 40; ++round) {
    world.run_fixed_steps(10);
    GetParam().change(rt, round);
    const Vec3 centre = centres[round / 10];
    for (int k = 0; k < 60; ++k) {
      const Vec3 from = centre + Vec3{unit(dice) * 4, unit(dice) * 3, unit(dice) * 4};
      const Vec3 dir = k % 2 == 0 ? Vec3{unit(dice) * 0.1f, -1, unit(dice) * 0.1f}  // wheel-like
                                  : Vec3{unit(dice), unit(dice), unit(dice)};
      const float reach = length(dice);
      RaycastHit plain;
      const bool a = physics.raycast(from, dir, reach, &plain);
      hits += a ? 1 : 0;
      for (NearbyObjects* near : {&small, &held}) {
        RaycastHit nearby;
        const bool b = physics.raycast(from, dir, reach, *near, &nearby);
        ASSERT_EQ(a, b) << "round " << round << " ray " << k;
        if (!a) continue;
        EXPECT_EQ(plain.collider, nearby.collider) << "round " << round << " ray " << k;
        EXPECT_NEAR(plain.distance, nearby.distance, 1e-5f);
        EXPECT_NEAR((plain.point - nearby.point).length(), 0, 1e-5f);
        EXPECT_NEAR((plain.normal - nearby.normal).length(), 0, 1e-5f);
      }
    }
  }
  EXPECT_GT(hits, 40 * 60 / 4) << "most rays should meet something";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, NearbyRays,
    ::testing::Values(NearbyChange{"NothingChanges", [](Runtime&, int) {}},
                      NearbyChange{"BallRollsInAndComesToRest",
                                   [](Runtime& rt, int round) {
                                     if (round != 2) return;
                                     GameObject& ball = make_ball(rt, {-28, 8, 0}, 1.0f, "Ball");
                                     ball.get_component<Rigidbody>()->set_velocity({12, 0, 0});
                                   }},
                      NearbyChange{"KinematicBlockSweeps",
                                   [](Runtime& rt, int round) {
                                     GameObject* block = rt.find("Block");
                                     if (block == nullptr) {
                                       block = &rt.create_object("Block");
                                       block->add_component<BoxCollider>().size = Vec3{4, 4, 4};
                                       block->add_component<Rigidbody>().is_kinematic = true;
                                     }
                                     block->transform().set_position({-25 + 1.3f * static_cast<float>(round), 3, 0});
                                   }},
                      NearbyChange{"SceneryMovedByCode",
                                   [](Runtime& rt, int round) {
                                     // Far out of every area first, then back under the rays one by one.
                                     for (int i = 0; i < 24; ++i) {
                                       Transform& at = rt.find("Scenery" + std::to_string(i))->transform();
                                       if (round == 0) at.set_position(at.position() + Vec3{300, 0, 0});
                                       if (i == round % 24 && round > 0) {
                                         const float a = static_cast<float>(round);
                                         at.set_position({15 * std::sin(a * 0.3f), 3, 15 * std::cos(a * 0.21f)});
                                       }
                                     }
                                   }},
                      NearbyChange{"SceneryAddedAndRemoved",
                                   [](Runtime& rt, int round) {
                                     if (GameObject* o = rt.find("Scenery" + std::to_string(round % 24)))
                                       rt.destroy_immediate(*o);
                                     GameObject& added = rt.create_object("Added" + std::to_string(round));
                                     added.transform().set_position({20 * std::sin(static_cast<float>(round) * 0.3f), 2,
                                                                     15 * std::cos(static_cast<float>(round) * 0.21f)});
                                     added.add_component<BoxCollider>().size = Vec3{3, 3, 3};
                                   }},
                      NearbyChange{
                          "SceneryMadeATriggerAndGrown",
                          [](Runtime& rt, int round) {
                            auto* box =
                                rt.find("Scenery" + std::to_string((round * 3) % 24))->get_component<BoxCollider>();
                            box->is_trigger = round % 2 == 0;
                            box->size = Vec3{2.0f + static_cast<float>(round % 5), 3, 2};
                          }}),
    [](const ::testing::TestParamInfo<NearbyChange>& p) { return std::string(p.param.name); });

// A trigger riding on a body moves with it at every step without the world's layout moving on;
// rays that see triggers must still find it wherever it is: while the body slides, after it has
// come to rest, and after code has moved the resting body or the trigger alone.
TEST(NearbyRaysOnTriggers, FindATriggerRidingOnABodyWhereverItIs) {
  World world;
  Runtime& rt = world.rt();
  PhysicsWorld& physics = rt.service<PhysicsWorld>();
  make_floor(rt);
  GameObject& sled = rt.create_object("Sled");
  sled.transform().set_position({-12, 0.5f, 0});
  sled.add_component<BoxCollider>().size = {1, 1, 1};
  auto& body = sled.add_component<Rigidbody>();
  GameObject& sensor = rt.create_object("Sensor", &sled.transform());
  sensor.transform().set_local_position({0, 2, 0});
  auto& box = sensor.add_component<BoxCollider>();
  box.size = {1.5f, 1.5f, 1.5f};
  box.is_trigger = true;
  world.run_fixed_steps(5);
  body.set_velocity({8, 0, 0});
  NearbyObjects near(30.0f);
  int found = 0;
  const auto look = [&](const char* when) {
    const float x = sensor.transform().position().x;
    for (const float dx : {-3.0f, -0.5f, 0.0f, 0.5f, 3.0f}) {
      RaycastHit plain;
      RaycastHit nearby;
      const Vec3 from{x + dx, 6, 0};
      const bool a = physics.raycast(from, {0, -1, 0}, 10, &plain, true);
      ASSERT_EQ(a, physics.raycast(from, {0, -1, 0}, 10, near, &nearby, true)) << when << ", " << dx;
      if (!a) continue;
      EXPECT_EQ(plain.collider, nearby.collider) << when << ", " << dx;
      EXPECT_NEAR(plain.distance, nearby.distance, 1e-5f) << when << ", " << dx;
      if (plain.collider == &box) ++found;
    }
  };
  for (int i = 0; i < 40; ++i) {
    world.run_fixed_steps(3);
    look("sliding");
  }
  world.run_seconds(6.0);
  ASSERT_TRUE(body.is_sleeping()) << "it came to rest";
  look("at rest");
  sled.transform().set_position({9, 0.5f, 0});
  look("moved by code at rest");
  world.run_fixed_steps(2);
  look("moved by code, a step later");
  world.run_seconds(3.0);
  ASSERT_TRUE(body.is_sleeping());
  // The sensor alone moved by code, its body at rest, to where rays already looked and found
  // only the floor.
  NearbyObjects small(1.0f);
  const Vec3 probe = sensor.transform().position() + Vec3{0, 4, 4};
  RaycastHit before;
  ASSERT_TRUE(physics.raycast(probe, {0, -1, 0}, 10, small, &before, true));
  EXPECT_EQ(before.collider->name(), "Floor");
  sensor.transform().set_local_position({0, 2, 4});
  for (int step = 0; step < 3; ++step) {
    RaycastHit plain;
    RaycastHit nearby;
    ASSERT_TRUE(physics.raycast(probe, {0, -1, 0}, 10, &plain, true));
    ASSERT_TRUE(physics.raycast(probe, {0, -1, 0}, 10, small, &nearby, true));
    EXPECT_EQ(plain.collider, &box) << "step " << step;
    EXPECT_EQ(nearby.collider, &box) << "step " << step;
    world.run_fixed_steps(1);
  }
  EXPECT_GT(found, 40) << "the rays over the sensor met it";
}

// A kinematic body riding below a moving dynamic body follows it: the step's write-back moves
// more than the moving body's own colliders.
TEST(Bodies, AKinematicBodyBelowAMovingBodyFollowsIt) {
  World world;
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  GameObject& cart = world->create_object("Cart");
  auto& rb = cart.add_component<Rigidbody>();
  rb.use_gravity = false;
  cart.add_component<SphereCollider>().radius = 0.25f;
  GameObject& flag = world->create_object("Flag", &cart.transform());
  flag.transform().set_local_position({0, 0, 3});
  flag.add_component<BoxCollider>().size = {1, 1, 1};
  flag.add_component<Rigidbody>().is_kinematic = true;
  rb.set_velocity({5, 0, 0});
  world.run_fixed_steps(50);  // a second: the cart is 5 m along
  const float x = cart.transform().position().x;
  ASSERT_GT(x, 4.0f);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({x, 10, 3}, {0, -1, 0}, 20, &hit));
  EXPECT_EQ(hit.collider->name(), "Flag");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST(Gravity, CanBeChanged) {
  World world;
  GameObject& ball = make_ball(world.rt(), {0, 0, 0});
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  EXPECT_NEAR(physics.gravity().y, -9.81f, 1e-5f);
  physics.set_gravity({0, 0, 0});
  world.run_seconds(1.0);
  EXPECT_EQ(ball.transform().position(), (Vec3{0, 0, 0}));
  physics.set_gravity({2, 0, 0});
  world.run_fixed_steps(50);
  EXPECT_NEAR(ball.get_component<Rigidbody>()->velocity().x, 2, 1e-3f);
}

}  // namespace
}  // namespace pitlane::testing

namespace pitlane {
namespace {

// A sensor riding on a falling body (layer 8) passes two gates: one on a layer set to ignore it
// (9) and one on the default layer. Only the second reports, to both sides; the body's own
// solid collider is unaffected by the layer rule.
TEST(Triggers, IgnoredLayerPairsReportNoContact) {
  testing::World world;
  Runtime& rt = world.rt();
  rt.service<PhysicsWorld>().ignore_layer_collision(8, 9);
  EXPECT_FALSE(rt.service<PhysicsWorld>().layers_interact(9, 8));
  EXPECT_TRUE(rt.service<PhysicsWorld>().layers_interact(8, 0));

  GameObject& ball = testing::make_ball(rt, {0, 10, 0}, 0.5f, "Ball");
  GameObject& sensor = rt.create_object("Sensor", &ball.transform());
  sensor.set_layer(8);
  auto& sensor_box = sensor.add_component<BoxCollider>();
  sensor_box.size = {1.2f, 1.2f, 1.2f};
  sensor_box.is_trigger = true;
  auto& sensor_log = sensor.add_component<testing::TriggerLog>();
  auto& ball_log = ball.add_component<testing::TriggerLog>();

  GameObject& course = testing::make_trigger_box(rt, {0, 6, 0}, {4, 0.5f, 4}, "CourseGate");
  course.set_layer(9);
  auto& course_log = course.add_component<testing::TriggerLog>();
  GameObject& hazard = testing::make_trigger_box(rt, {0, 3, 0}, {4, 0.5f, 4}, "HazardGate");
  auto& hazard_log = hazard.add_component<testing::TriggerLog>();

  world.run_seconds(2.0);
  ASSERT_LT(ball.transform().position().y, 2.0f) << "the ball fell through both gates";

  // The sensor met only the hazard; the ball's own collider (layer 0) met both gates.
  ASSERT_EQ(sensor_log.hits.size(), 1u);
  EXPECT_EQ(sensor_log.hits[0].other, "HazardGate");
  std::vector<std::string> ball_saw;
  for (const auto& h : ball_log.hits) ball_saw.push_back(h.other);
  EXPECT_NE(std::find(ball_saw.begin(), ball_saw.end(), "CourseGate"), ball_saw.end());
  EXPECT_NE(std::find(ball_saw.begin(), ball_saw.end(), "HazardGate"), ball_saw.end());
  for (const auto& h : course_log.hits) EXPECT_NE(h.other, "Sensor");
  int hazard_from_sensor = 0;
  for (const auto& h : hazard_log.hits) hazard_from_sensor += h.other == "Sensor" ? 1 : 0;
  EXPECT_EQ(hazard_from_sensor, 1);

  // Set back, the pair reports again.
  rt.service<PhysicsWorld>().ignore_layer_collision(8, 9, false);
  EXPECT_TRUE(rt.service<PhysicsWorld>().layers_interact(8, 9));
}

}  // namespace
}  // namespace pitlane
