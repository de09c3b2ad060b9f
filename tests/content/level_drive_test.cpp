// A level of each theme driven the way a player drives it: car 1 at full pace along the road,
// slowing for the bends and steering round the barriers, reaches its goal through every
// checkpoint before its 30 s countdown runs out, on the generated ground the whole way and
// never put back on the road.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/level_world.h"
#include "content/play_kit.h"
#include "content/road_path.h"
#include "gameplay/game_manager.h"
#include "platform/ui/button.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/car_recovery.h"

namespace pitlane {
namespace {

using content::PathSample;
using content::RoadPath;
using testing::World;

// Steers towards a point ahead on the road's middle line, or beside it where a barrier stands
// in the way, at the fastest speed the bends ahead allow.
class Autopilot {
 public:
  Autopilot(const RoadPath& path, std::vector<Vec3> barriers) : path_(path), barriers_(std::move(barriers)) {}

  void drive(CarController& car) {
    const Vec3 at = car.transform().position();
    const float along = nearest(at);
    const PathSample& ahead = path_.at(along + 14.0f);
    float offset = 0;
    for (const Vec3& b : barriers_) {
      const float b_along = nearest(b);
      if (b_along < along - 3 || b_along > along + 35) continue;
      const PathSample& there = path_.at(b_along);
      const float side = dot(b - there.position, there.right);
      offset = side > 0 ? side - 3.8f : side + 3.8f;  // past its end, with room for the car
    }
    const Vec3 target = ahead.position + ahead.right * std::clamp(offset, -4.5f, 4.5f);
    const Vec3 f = car.transform().forward();
    float error = std::atan2(target.x - at.x, target.z - at.z) - std::atan2(f.x, f.z);
    while (error > 3.14159f) error -= 6.28318f;
    while (error < -3.14159f) error += 6.28318f;
    // The tightest bend in the next 60 m sets the speed: about 7 m/s^2 across the car.
    float turn = 0;
    for (float d = along; d < along + 60; d += 4) turn = std::max(turn, std::abs(path_.at(d).turn));
    const float limit_kmh = std::min(std::sqrt(7.0f / std::max(turn, 1e-4f)) * 3.6f, 200.0f);
    const float kmh = car.speed_kmh();
    car.set_input(kmh < limit_kmh ? 1.0f : 0.0f, std::clamp(error * 2.5f, -1.0f, 1.0f),
                  kmh > limit_kmh + 8 ? 1.0f : 0.0f);
  }

  [[nodiscard]] float nearest(Vec3 p) const {
    float best = 1e9f;
    float along = 0;
    for (const PathSample& s : path_.samples()) {
      const float d = (Vec3{p.x, 0, p.z} - s.position).length();
      if (d < best) {
        best = d;
        along = s.distance;
      }
    }
    return along;
  }

 private:
  const RoadPath& path_;
  std::vector<Vec3> barriers_;
};

struct DriveCase {
  const char* name;
  int mode;
  int level;  // a 30 s sprint of the theme
};

class LevelDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(LevelDrive, CarOneAtFullPaceReachesTheGoalInTime) {
  const DriveCase& c = GetParam();
  World world;
  play_level(world, c.mode, c.level, 1);
  world->find("btnCloseBriefing")->get_component<Button>()->press();
  const auto* generated = world->find_object_of_type<LevelWorld>();
  ASSERT_NE(generated, nullptr);
  ASSERT_NE(generated->terrain(), nullptr);
  const RoadPath path(generated->route, 2.0f);
  std::vector<Vec3> barriers;
  for (GameObject* o : world->find_objects_with_tag("Obstacle")) barriers.push_back(o->transform().position());
  Autopilot pilot(path, barriers);

  GameObject* car = world->find_with_tag("Car");
  ASSERT_NE(car, nullptr);
  auto* drive = car->get_component<CarController>();
  Ref<GameManager> gm = GameManager::instance();
  ASSERT_TRUE(gm);
  const double started = world->time().time;
  float farthest_off_road = 0;
  float lowest_over_ground = 1e9f;
  const bool done = world.run_until(
      [&] {
        pilot.drive(*drive);
        const Vec3 p = car->transform().position();
        farthest_off_road = std::max(farthest_off_road, path.distance_to(p));
        lowest_over_ground = std::min(lowest_over_ground, p.y - generated->ground_height(p));
        return gm->isCompleted || gm->isOver;
      },
      40);
  ASSERT_TRUE(done) << "still driving after 40 s, " << pilot.nearest(car->transform().position()) << " m of "
                    << path.length() << " m";
  EXPECT_TRUE(gm->isCompleted) << "the run ended another way";
  // Really driven: the road is hundreds of metres long, and the countdown gives 30 s.
  const double took = world->time().time - started;
  EXPECT_GT(took, path.length() / (200 / 3.6));
  EXPECT_LT(took, 30.0);
  EXPECT_FALSE(gm->isOver);
  EXPECT_LT(farthest_off_road, LevelWorld::kRoadHalfWidth + LevelWorld::kKerbWidth) << "kept to the road";
  EXPECT_GT(lowest_over_ground, 0.0f) << "never sank into the ground";
  EXPECT_EQ(car->get_component<CarRecovery>()->reset_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Themes, LevelDrive,
                         ::testing::Values(DriveCase{"countryside", 1, 4}, DriveCase{"canyon", 2, 2},
                                           DriveCase{"snowpass", 3, 5}),
                         [](const ::testing::TestParamInfo<DriveCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace pitlane
