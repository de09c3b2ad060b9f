// The game's waits, frame by frame, at frames of 1/64 s (every sum exact in binary): each wait
// is measured from the frame whose callback started it, so it ends exactly its length in frames
// later, never one frame early.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "gameplay/collisiondetectionscript.h"
#include "gameplay/mission_ai.h"
#include "gameplay/run_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"

namespace pitlane {
namespace {

constexpr float kFrame = 1.0f / 64.0f;
constexpr int kFramesPerSecond = 64;

// Runs `action` once, inside the first fixed step of the frame it is armed for: a contact or a
// report that arrives from the physics step, as it does in play.
class InFixedStep : public Component {
 public:
  std::function<void()> action;
  std::optional<std::int64_t> ran_in;
  void fixed_update() override {
    if (!action || ran_in) return;
    ran_in = runtime().time().frame_count;
    action();
  }
};

class ExactTimings : public ::testing::Test {
 protected:
  // Runs frames until `done` holds; returns the frame it first held in.
  std::int64_t frame_when(const std::function<bool()>& done, int max_frames = 4000) {
    for (int i = 0; i < max_frames && !done(); ++i) world.frame(kFrame);
    EXPECT_TRUE(done()) << "never happened in " << max_frames << " frames";
    return world->time().frame_count;
  }
  // Arms `action` for the next frame's fixed step and runs frames until it ran.
  std::int64_t in_next_fixed_step(std::function<void()> action) {
    trigger->ran_in.reset();
    trigger->action = std::move(action);
    return frame_when([&] { return trigger->ran_in.has_value(); });
  }

  testing::World world;
  testing::RunScene run;
  Ref<InFixedStep> trigger;
};

class DamageTimings : public ExactTimings {
 protected:
  void SetUp() override {
    testing::select_modes(2);
    world->build([&] {
      Runtime& rt = world.rt();
      run = testing::add_run(rt);
      GameObject& car = rt.create_object("Car");
      car.set_tag("Car");
      car_collider = car.add_component<SphereCollider>();
      damage = car.add_component<collisiondetectionscript>();
      damage->gamecontroller = run.manager;
      GameObject& wall = rt.create_object("Wall");
      wall.set_tag("Wall");
      wall_collider = wall.add_component<BoxCollider>();
      wall_collider->is_trigger = true;
      trigger = rt.create_object("Contacts").add_component<InFixedStep>();
    });
    world.frame(kFrame);
  }
  std::int64_t hit() {
    return in_next_fixed_step(
        [this] { world->service<PhysicsWorld>().inject_trigger_enter(*wall_collider, *car_collider); });
  }

  Ref<collisiondetectionscript> damage;
  Ref<Collider> car_collider;
  Ref<Collider> wall_collider;
};

TEST_F(DamageTimings, AHitRearmsExactlyTwoSecondsOfFramesLater) {
  const std::int64_t hit_frame = hit();
  ASSERT_EQ(damage->limit, 1);
  ASSERT_FALSE(damage->delay);
  const std::int64_t armed = frame_when([&] { return damage->delay; });
  EXPECT_EQ(armed - hit_frame, 2 * kFramesPerSecond);
}

TEST_F(DamageTimings, GameOverComesFortyEightFramesAfterTheSixthHitAndTimeStopsTwoSecondsLater) {
  for (int n = 1; n < collisiondetectionscript::kFatalHits; ++n) {
    hit();
    frame_when([&] { return damage->delay; });
  }
  const std::int64_t sixth = hit();  // the update of this same frame sees the count 6
  ASSERT_EQ(damage->limit, collisiondetectionscript::kFatalHits);
  const std::int64_t over = frame_when([&] { return run.pnGameOver->active_self(); });
  EXPECT_EQ(over - sixth, 48) << "0.75 s at 1/64 s frames";
  EXPECT_TRUE(world->audio_paused());
  const std::int64_t stopped = frame_when([&] { return world->time_scale() == 0.0f; });
  EXPECT_EQ(stopped - over, 2 * kFramesPerSecond);
}

class BombTimings : public ExactTimings {
 protected:
  void SetUp() override {
    testing::select_modes(1);
    world->build([&] {
      Runtime& rt = world.rt();
      run = testing::add_run(rt);
      rt.create_object("_bombPlacingPosition");
      GameObject& player = rt.create_object("Player");
      player.set_tag("Player");
      player.transform().set_position({20, 0, 0});  // far enough away to survive
      MissionAI& m = rt.create_object("MissionAI").add_component<MissionAI>();
      m.mission = Mission::Mission5;
      m.timeBomb = {"TimeBombCopy", {}};
      m.explosion = {"ExplosionCopy", {}};
      mission = m;
      trigger = rt.create_object("Contacts").add_component<InFixedStep>();
    });
    world.frame(kFrame);
  }
  Ref<MissionAI> mission;
};

TEST_F(BombTimings, TheFuseBurnsFifteenSecondsAndTheOutcomeFollowsFourSecondsLater) {
  const std::int64_t placed = in_next_fixed_step([this] { mission->MissionDone(); });
  ASSERT_NE(world->find("TimeBombCopy"), nullptr);
  const std::int64_t exploded = frame_when([&] { return world->find("ExplosionCopy") != nullptr; });
  EXPECT_EQ(exploded - placed, 15 * kFramesPerSecond);
  const std::int64_t resolved = frame_when([&] { return run.manager->isCompleted; });
  EXPECT_EQ(resolved - exploded, 4 * kFramesPerSecond);
}

}  // namespace
}  // namespace pitlane
