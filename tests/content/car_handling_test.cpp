// The handling figures of every car of the table, measured on flat asphalt in fixed physics
// steps: coast-down from 60 km/h, braking from 100 km/h, 0-100 km/h, top speed, and a full lock
// held at top speed. Each run prints its figures, so this is also how they are measured:
//   build/debug/tests/test_content --gtest_filter='Cars/CarHandling*'

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "content/car_table.h"
#include "content/player_car.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/ground_surface.h"
#include "support/world.h"

namespace pitlane {
namespace {

using content::CarSpec;
using testing::World;

struct Figures {
  float coast_m = 0;    // released at 60 km/h, distance to rest
  float braking_m = 0;  // full brake from 100 km/h, distance to rest
  float zero_to_100_s = 0;
  float top_kmh = 0;
  bool upright_after_lock = false;
  // An upright car has an up.y of 1, so starting there lets the minimum only fall.
  float min_up_during_lock = 1;
  float lock_turn_degrees = 0;  // heading change over the 3 s of full lock
};

// run_until adds this much for each physics step, so the timed figures hold only while it equals
// the world's fixed step.
constexpr float kStep = 0.02f;

class Track {
 public:
  explicit Track(const CarSpec& spec) {
    world_->build([&] {
      // Tiles, not one huge box: Bullet's ray tests lose precision on shapes kilometres wide.
      for (int i = 0; i < 30; ++i) {
        GameObject& floor = world_->create_object("Asphalt");
        // Thirty tiles of 200 m, centred from -2900 to 2900, meet edge to edge and cover z from
        // -3000 to 3000. The car starts at -2800 with 5800 m ahead of it.
        floor.transform().set_position({0, -0.5f, -2900 + 200.0f * static_cast<float>(i)});
        floor.add_component<BoxCollider>().size = {400, 1, 200};
        floor.add_component<GroundSurface>().surface = Surface::Asphalt;
      }
      car_ = &world_->create_object("Car");
      car_->transform().set_position({0, 1.2f, -2800});
      car = &car_->add_component<CarController>();
      car->player_input = false;
      content::configure_car(*car, spec);
      car_->add_component<Rigidbody>().mass = spec.mass;
    });
    // 75 steps are 1.5 s, enough for the car to drop and settle before it is driven.
    world_.run_fixed_steps(75);
  }

  Vec3 position() const { return car_->transform().position(); }
  // Runs steps until `done` or `max_s`; returns the seconds taken (max_s when it never held).
  template <class F>
  float run_until(F done, float max_s) {
    // The condition is tested before each step, so one that already holds returns 0. It also runs
    // once per step, which measure() uses to sample the car.
    for (float t = 0; t < max_s; t += kStep) {
      if (done()) return t;
      world_.run_fixed_steps(1);
    }
    return max_s;
  }
  float distance_to_rest(float max_s) {
    const Vec3 from = position();
    // Below 0.5 km/h counts as rest, so a slow creep does not stretch the run. The result is the
    // straight line between the two points, or the distance so far if time runs out.
    run_until([&] { return car->speed_kmh() < 0.5f; }, max_s);
    return (position() - from).length();
  }
  void back_to_start() {
    car_->transform().set_position({0, 1.2f, -2800});
    car_->transform().set_rotation(Quat::identity());
    car->stop();
    // The previous run may have left throttle or steering applied, which would drive the car off
    // during the settling second that follows.
    car->set_input(0, 0, 0);
    world_.run_fixed_steps(50);
  }

  World world_;
  // Both pointers refer to objects inside world_, so they are valid only as long as this Track
  // lives.
  GameObject* car_ = nullptr;
  CarController* car = nullptr;
};

Figures measure(const CarSpec& spec) {
  Track track(spec);
  CarController& car = *track.car;
  Figures f;
  car.set_input(1, 0, 0);
  f.zero_to_100_s = track.run_until([&] { return car.speed_kmh() >= 100; }, 40);
  // The condition never holds, so the car gets a further 40 s of full throttle to level off at its
  // top speed. At 200 km/h that takes about 2.2 km of track.
  track.run_until([] { return false; }, 40);
  f.top_kmh = car.speed_kmh();

  // Full lock at top speed for 3 s.
  car.set_input(1, 1, 0);
  float last_heading = 0;
  {
    const Vec3 f0 = track.car_->transform().forward();
    last_heading = std::atan2(f0.x, f0.z) * kRadToDeg;
  }
  track.run_until(
      [&] {
        f.min_up_during_lock = std::min(f.min_up_during_lock, track.car_->transform().up().y);
        const Vec3 fw = track.car_->transform().forward();
        const float h = std::atan2(fw.x, fw.z) * kRadToDeg;
        float d = h - last_heading;
        if (d > 180) d -= 360;
        // Keeps the change on the short way round: from 179 to -179 degrees the raw difference is
        // -358, which becomes 2. The total can therefore grow past a full circle.
        if (d < -180) d += 360;
        f.lock_turn_degrees += d;
        last_heading = h;
        return false;
      },
      3);
  f.upright_after_lock = track.car_->transform().up().y > 0.9f;

  track.back_to_start();
  car.set_input(1, 0, 0);
  track.run_until([&] { return car.speed_kmh() >= 60; }, 40);
  car.set_input(0, 0, 0);
  f.coast_m = track.distance_to_rest(120);

  track.back_to_start();
  car.set_input(1, 0, 0);
  track.run_until([&] { return car.speed_kmh() >= 100; }, 40);
  car.set_input(0, 0, 1);
  f.braking_m = track.distance_to_rest(30);
  return f;
}

// Measuring is slow, so each car is driven once per process and kept under its number, which has
// to be unique. Map entries do not move, so a returned reference stays valid when another car is
// added.
const Figures& figures_of(const CarSpec& spec) {
  static std::map<int, Figures> measured;
  auto it = measured.find(spec.number);
  if (it == measured.end()) {
    it = measured.emplace(spec.number, measure(spec)).first;
    const Figures& f = it->second;
    std::printf(
        "car %d %-9s coast 60->0 %5.1f m | brake 100->0 %4.1f m | 0-100 %4.1f s | top %5.1f km/h | lock: "
        "turned %.0f deg, lowest up %.3f\n",
        spec.number, spec.name.c_str(), f.coast_m, f.braking_m, f.zero_to_100_s, f.top_kmh, f.lock_turn_degrees,
        f.min_up_during_lock);
  }
  return it->second;
}

class CarHandling : public ::testing::TestWithParam<int> {
 protected:
  // The parameter counts cars from 1 and the table from 0. at() throws for a car that is not
  // there.
  const CarSpec& spec() const { return content::builtin_car_table().cars.at(GetParam() - 1); }
};

TEST_P(CarHandling, CoastsBrakesAndAcceleratesWithinItsRanges) {
  const Figures& f = figures_of(spec());
  EXPECT_GE(f.coast_m, 60.0f) << "released at 60 km/h it rolls on a while";
  EXPECT_LE(f.coast_m, 120.0f) << "but comes to rest";
  // 100 km/h is 27.8 m/s, so stopping within 40 m takes about 9.6 m/s² on average, and 25 m would
  // take about 15.4.
  EXPECT_LT(f.braking_m, 40.0f) << "full brakes from 100 km/h";
  EXPECT_GT(f.braking_m, 25.0f) << "no car stops faster than its tyres allow";
  EXPECT_LT(f.zero_to_100_s, 15.0f);
  EXPECT_GT(f.zero_to_100_s, 3.0f);
  EXPECT_NEAR(f.top_kmh, spec().top_speed, spec().top_speed * 0.06f) << "the table's top speed";
}

TEST_P(CarHandling, FullLockAtTopSpeedDoesNotRollIt) {
  const Figures& f = figures_of(spec());
  // The sum is signed, so a car that turned the wrong way under positive steering would fail here
  // too.
  EXPECT_GT(f.lock_turn_degrees, 60.0f) << "it does turn hard";
  EXPECT_TRUE(f.upright_after_lock);
  // An up.y of 0.8 is a lean of about 37 degrees.
  EXPECT_GT(f.min_up_during_lock, 0.8f) << "it leans, it does not tip";
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
std::string car_name(const ::testing::TestParamInfo<int>& info) {
  return content::builtin_car_table().cars.at(info.param - 1).name;
}

INSTANTIATE_TEST_SUITE_P(Cars, CarHandling, ::testing::Values(1, 2, 3, 4), car_name);

TEST(CarHandlingAcrossTheShop, TheDearestCarIsQuickerAndFasterThanTheFirst) {
  const auto& cars = content::builtin_car_table().cars;
  // Also guards the fixed list 1 to 4 above: a car added to the table fails here until the list
  // includes it.
  ASSERT_EQ(cars.size(), 4u);
  const Figures& first = figures_of(cars.front());
  const Figures& last = figures_of(cars.back());
  // If the first car needs 10 s, the last may take 7 s at most.
  EXPECT_LE(last.zero_to_100_s, first.zero_to_100_s * 0.7f) << "at least 30% sooner to 100 km/h";
  EXPECT_GT(last.top_kmh, first.top_kmh + 20);
}

}  // namespace
}  // namespace pitlane
