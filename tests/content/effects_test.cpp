// Effects of the course: bursts fly and go, a gate rings (the car's chime) and bursts as the car
// passes, a hit throws sparks with a knock (the car's impact) and shakes the camera.

#include <gtest/gtest.h>

#include <string>

#include "content/burst.h"
#include "content/car_audio.h"
#include "content/chase_camera.h"
#include "content/scenes.h"
#include "flow/scene_names.h"
#include "platform/ads/ads_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// Follows one burst with a lifetime of 1 s: alive at about 0.5 s, held through a pause, and gone
// after another 0.7 s of running time, about 1.2 s in all.
TEST(Burst, PiecesFlyOutSettleOnTheGroundAndTheBurstGoesAfterItsLifetime) {
  World world;
  world.scene("Empty", [](Runtime&) {});
  world.load("Empty");
  BurstLook look;
  look.pieces = 10;
  look.lifetime = 1.0f;
  // Held as a Ref because the burst destroys itself: the Ref then tests false, where a plain
  // pointer would dangle.
  Ref<GameObject> burst = Burst::spawn(world.rt(), "Burst", {0, 2, 0}, look, 5).game_object();
  world.run_frames(2);
  ASSERT_TRUE(burst);
  EXPECT_EQ(burst->transform().child_count(), 10u);
  world.run_seconds(0.5);
  ASSERT_TRUE(burst);
  float spread = 0;
  for (Transform* piece : burst->transform().children()) {
    EXPECT_GE(piece->position().y, 0.0f) << "nothing sinks through the ground";
    // The burst starts at x = z = 0, so this is how far a piece has gone sideways, leaving its
    // height out.
    spread = std::max(spread, std::hypot(piece->position().x, piece->position().z));
  }
  EXPECT_GT(spread, 1.0f) << "the pieces flew out";
  // A stopped game holds the burst in the air.
  world->set_time_scale(0);
  // The pause lasts twice the lifetime, so a burst that counted unscaled time would be gone by the
  // next check.
  world.run_seconds(2.0);
  EXPECT_TRUE(burst);
  world->set_time_scale(1);
  world.run_seconds(0.7);
  EXPECT_FALSE(burst) << "gone once its time is up";
}

// Brings a world to the point where the car can be driven. Car, mode and level are written before
// the load so that the scene starts with them; afterwards an open interstitial is closed and the
// clock set running. The level is stored for mode 2 only.
void enter_level(World& world, int mode, int level) {
  content::register_scenes(world.rt());
  world->store().set_int("CarNumber1", 1);
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = mode == 1;
  flags.m2 = mode == 2;
  flags.m3 = mode == 3;
  if (mode == 2) Preferences::Instance().Levelm2(level);
  world.load(scenes::kGamePlay);
  world.run_frames(2);
  if (AdsManager::instance().interstitial_showing()) AdsManager::instance().close_interstitial();
  world->set_time_scale(1);
}

TEST(CourseFeedback, AGateRingsAndBurstsAndAHitSparksAndShakesTheCamera) {
  World world;
  enter_level(world, 2, 1);
  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  // Moves the car onto the named object and stops it, so that the contact comes from the place and
  // not from leftover speed. The frames give physics time to notice. It returns nothing because
  // ASSERT_NE needs a void function.
  auto put = [&](const char* target) {
    GameObject* t = world->find(target);
    ASSERT_NE(t, nullptr) << target;
    car->transform().set_position(t->transform().position());
    if (auto* body = car->get_component<Rigidbody>()) body->set_velocity(Vec3::zero());
    world.run_frames(3);
  };
  // The car's own CarAudio makes the sounds that go with what is seen.
  auto* audio = car->get_component<CarAudio>();
  ASSERT_NE(audio, nullptr);
  // No burst may exist yet, or finding one after the gate would prove nothing.
  EXPECT_EQ(world->find("GateBurst"), nullptr);
  put("Checkpoint");
  EXPECT_NE(world->find("GateBurst"), nullptr);
  ASSERT_TRUE(audio->chime);
  EXPECT_TRUE(audio->chime->is_playing()) << "the chime";
  EXPECT_EQ(world->find("Sparks"), nullptr) << "a gate is not a hit";

  auto* camera = world->find_object_of_type<ChaseCamera>();
  ASSERT_NE(camera, nullptr);
  world.run_seconds(2.5);
  // Read after the wait, so knocks during those 2.5 s do not count towards the obstacle's.
  const int impacts = audio->impacts();
  put("Obstacle");
  EXPECT_NE(world->find("Sparks"), nullptr);
  EXPECT_GT(audio->impacts(), impacts) << "the knock";
  EXPECT_GT(camera->shaking(), 0.1f);
  world.run_seconds(1.5);
  EXPECT_LT(camera->shaking(), 0.01f) << "the shake dies away";
}

}  // namespace
}  // namespace pitlane

#include "content/level_world.h"
#include "content/road_path.h"
#include "content/wheel_dust.h"

namespace pitlane {
namespace {

TEST(WheelDust, OffTheRoadTheWheelsThrowDustAndOnItNone) {
  World world;
  enter_level(world, 2, 1);
  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  auto* dust = car->get_component_in_children<WheelDust>();
  ASSERT_NE(dust, nullptr);
  const auto* generated = world->find_object_of_type<LevelWorld>();
  ASSERT_NE(generated, nullptr);
  // Built from the level's own route, so the sample taken from it lies on the road this level
  // generated.
  const content::RoadPath path(generated->route);
  const content::PathSample& s = path.at(200);
  // Puts the car back on the spot before every frame while giving it a speed of 20 along the road,
  // so the wheels are moving but the ground under them stays the same. The result is the puffs
  // added in 30 frames, not the running total.
  auto drive_at = [&](Vec3 at) {
    const int before = dust->puffs();
    for (int i = 0; i < 30; ++i) {
      car->transform().set_position(at + Vec3{0, 0.8f, 0});
      car->transform().set_rotation(Quat::look_rotation(s.forward));
      car->get_component<Rigidbody>()->set_velocity(s.forward * 20.0f);
      world.frame();
    }
    return dust->puffs() - before;
  };
  EXPECT_EQ(drive_at(s.position), 0) << "on the road";
  // The same drive shifted 30 to the right of the road, so the ground is what differs between the
  // two counts.
  EXPECT_GT(drive_at(s.position + s.right * 30.0f), 2) << "in the sand";
}

}  // namespace
}  // namespace pitlane
