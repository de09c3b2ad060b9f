// Skid marks: the ring that holds one car's marks (continuous strips, bounded, fading), and the
// marks a real car leaves in a level: none on a straight drive, strips under the rear wheels
// through a handbrake turn that end when grip returns.

#include "content/skid_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/level_world.h"
#include "content/skid_ring.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/car_controller.h"
#include "play_kit.h"
#include "support/case_name.h"

namespace pitlane {
namespace {

constexpr Vec3 kUp{0, 1, 0};
constexpr float kHalfWidth = 0.15f;

// Lays `track` along +z from `from` to `to` in steps of `step` metres.
void lay_straight(SkidRing& ring, int track, float x, float from, float to, float step = 0.1f) {
  for (float z = from; z <= to + 1e-4f; z += step) ring.extend(track, {x, 0, z}, kUp, kHalfWidth, 1.0f, 0);
}

// The slots of one track in the order they were laid (their from/to chain).
std::vector<int> slots_of(const SkidRing& ring, int track) {
  std::vector<int> out;
  for (int i = 0; i < ring.slots(); ++i) {
    if (ring.live(i) && ring.track_of(i) == track) out.push_back(i);
  }
  return out;
}

TEST(SkidRing, AStripIsOneUnbrokenChainOfShortSegmentsAlongTheWheelsPath) {
  SkidRing ring(256, 2, 30, 10);
  // A quarter circle of 10 m radius, as a wheel through a bend.
  const float radius = 10;
  for (int i = 0; i <= 300; ++i) {
    const float a = static_cast<float>(i) / 300.0f * 1.5708f;
    ring.extend(0, {radius * std::cos(a), 0, radius * std::sin(a)}, kUp, kHalfWidth, 1.0f, 0);
  }
  EXPECT_TRUE(ring.open(0));
  EXPECT_FALSE(ring.open(1));
  EXPECT_EQ(ring.strips(), 1);
  const std::vector<int> chain = slots_of(ring, 0);
  const float length = radius * 1.5708f;
  EXPECT_NEAR(static_cast<float>(chain.size()), length / SkidRing::kSegmentLength, 2.0f);
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const Vec3 a = ring.from(chain[k]);
    const Vec3 b = ring.to(chain[k]);
    EXPECT_LE((b - a).length(), SkidRing::kSegmentLength + 0.11f) << "segment " << k;
    EXPECT_NEAR(std::hypot(a.x, a.z), radius, 0.05f) << "on the wheel's path";
    if (k > 0) {
      EXPECT_EQ(ring.from(chain[k]), ring.to(chain[k - 1])) << "no gap before segment " << k;
    }
  }
  // The newest segment reaches the wheel where it is now.
  EXPECT_NEAR(ring.to(chain.back()).z, radius, 1e-3f);
  EXPECT_NEAR(ring.to(chain.back()).x, 0, 1e-3f);
}

TEST(SkidRing, AnEndedStripStaysAndTheNextBeginsWhereTheWheelIsThen) {
  SkidRing ring(64, 1, 30, 10);
  lay_straight(ring, 0, 0, 0, 3);
  const int laid = ring.live();
  ring.end(0);
  EXPECT_FALSE(ring.open(0));
  EXPECT_EQ(ring.live(), laid) << "the ended strip stays";
  // Rolling on with grip lays nothing; sliding again 2 m on starts afresh there.
  lay_straight(ring, 0, 0, 5, 6.5f);
  EXPECT_EQ(ring.strips(), 2);
  for (const int slot : slots_of(ring, 0)) {
    const float a = ring.from(slot).z;
    const float b = ring.to(slot).z;
    EXPECT_FALSE(a < 4.9f && b > 3.1f) << "nothing bridges the gap: " << a << " to " << b;
  }
  // A wheel suddenly far away (the car was put back on the road) breaks the strip too.
  ring.extend(0, {0, 0, 60}, kUp, kHalfWidth, 1.0f, 0);
  ring.extend(0, {0, 0, 60.5f}, kUp, kHalfWidth, 1.0f, 0);
  EXPECT_EQ(ring.strips(), 3);
  for (const int slot : slots_of(ring, 0)) {
    EXPECT_LE((ring.to(slot) - ring.from(slot)).length(), SkidRing::kSegmentLength + 0.11f);
  }
}

TEST(SkidRing, TheRingIsBoundedTheOldestMakesRoomAndNothingGrowsOnceFull) {
  constexpr int kCapacity = 8;
  SkidRing ring(kCapacity, 1, 30, 10);
  Mesh mesh;
  lay_straight(ring, 0, 0, 0, 20);
  ring.write(mesh);
  EXPECT_EQ(ring.slots(), kCapacity);
  EXPECT_EQ(ring.live(), kCapacity);
  EXPECT_EQ(mesh.vertices.size(), static_cast<std::size_t>(kCapacity) * 4);
  EXPECT_EQ(mesh.indices.size(), static_cast<std::size_t>(kCapacity) * 6);
  // What is kept is the newest stretch, still unbroken.
  float oldest = 1e9f;
  for (int i = 0; i < ring.slots(); ++i) oldest = std::min(oldest, ring.from(i).z);
  EXPECT_GT(oldest, 20 - kCapacity * SkidRing::kSegmentLength - 0.2f);
  std::vector<int> chain = slots_of(ring, 0);
  std::sort(chain.begin(), chain.end(), [&](int a, int b) { return ring.from(a).z < ring.from(b).z; });
  for (std::size_t k = 1; k < chain.size(); ++k) EXPECT_EQ(ring.from(chain[k]), ring.to(chain[k - 1]));

  const MeshVertex* vertices = mesh.vertices.data();
  const std::uint32_t* indices = mesh.indices.data();
  const std::uint64_t revision = mesh.revision;
  lay_straight(ring, 0, 0, 20.1f, 60);
  ring.write(mesh);
  EXPECT_EQ(ring.slots(), kCapacity);
  EXPECT_EQ(mesh.vertices.data(), vertices) << "the mesh's arrays are reused";
  EXPECT_EQ(mesh.indices.data(), indices);
  EXPECT_GT(mesh.revision, revision) << "the front end sees the change";
}

TEST(SkidRing, ATakenSlotCutsAnotherWheelsStripShortWithoutAGap) {
  SkidRing ring(3, 2, 30, 10);
  lay_straight(ring, 0, 5, 0, 0.3f);  // track 0 stretches its first segment
  lay_straight(ring, 1, 0, 0, 3);     // track 1 takes every slot, that one too
  ASSERT_TRUE(slots_of(ring, 0).empty());
  lay_straight(ring, 0, 5, 0.4f, 0.6f);
  const std::vector<int> chain = slots_of(ring, 0);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_NEAR(ring.from(chain[0]).z, 0, 1e-4f) << "the strip still begins where it began";
  EXPECT_NEAR(ring.to(chain[0]).z, 0.6f, 1e-4f);
}

// Marks are aged by one clock and go when their own lifetime is over: in the order they were
// laid, not the order of their slots, also once the ring has wrapped round and reused slots
// whose old marks were still due to go.
TEST(SkidRing, EveryMarkGoesWhenItsOwnLifetimeIsOver) {
  SkidRing ring(6, 2, 10, 2);
  lay_straight(ring, 0, 0, 0, 6);  // more than six segments: the ring wraps round
  ring.end(0);
  ASSERT_EQ(ring.live(), 6);
  ring.advance(4);
  lay_straight(ring, 1, 5, 0, 1.4f);  // two fresh segments take the two oldest slots
  ring.end(1);
  const std::vector<int> fresh = slots_of(ring, 1);
  ASSERT_EQ(fresh.size(), 2u);
  ASSERT_EQ(slots_of(ring, 0).size(), 4u);
  ring.advance(5.5f);  // track 0's marks are 9.5 s old, fading; track 1's 5.5 s
  EXPECT_EQ(ring.live(), 6);
  for (const int slot : slots_of(ring, 0)) EXPECT_NEAR(ring.opacity(slot), 0.25f, 1e-3f);
  for (const int slot : fresh) EXPECT_NEAR(ring.opacity(slot), 1.0f, 1e-3f);
  ring.advance(1);  // 10.5 s: track 0 is gone, slot by slot, and only it
  EXPECT_EQ(ring.live(), 2);
  EXPECT_EQ(slots_of(ring, 1), fresh);
  ring.advance(3.4f);
  EXPECT_EQ(ring.live(), 2) << "9.9 s old";
  ring.advance(0.2f);
  EXPECT_EQ(ring.live(), 0);
  // Empty again, it fills from where it was.
  lay_straight(ring, 0, 0, 20, 21);
  EXPECT_GT(ring.live(), 0);
}

struct FadeCase {
  const char* name;
  float age;
  float opacity;  // of a mark laid at strength 0.8, lifetime 30 s fading over its last 10 s
};

class SkidFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(SkidFade, AMarkHoldsThenFadesOutOverTheEndOfItsLifetime) {
  SkidRing ring(16, 1, 30, 10);
  ring.extend(0, {0, 0, 0}, kUp, kHalfWidth, 0.8f, 2);
  ring.extend(0, {0, 0, 0.5f}, kUp, kHalfWidth, 0.8f, 2);
  ring.end(0);
  ASSERT_EQ(ring.live(), 1);
  for (float t = 0; t < GetParam().age - 1e-4f; t += 0.5f) ring.advance(std::min(0.5f, GetParam().age - t));
  EXPECT_NEAR(ring.opacity(0), GetParam().opacity, 1e-3f);
  EXPECT_EQ(ring.live(), GetParam().opacity > 0 ? 1 : 0);
  Mesh mesh;
  ring.write(mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  if (GetParam().opacity > 0) {
    // The mesh reads the opacity from the ramp, in the look's row.
    const Vec2 uv = SkidRing::uv(GetParam().opacity, 2);
    EXPECT_NEAR(mesh.vertices[3].uv.x, uv.x, 1e-4f);
    EXPECT_NEAR(mesh.vertices[3].uv.y, uv.y, 1e-4f);
    EXPECT_GT(mesh.bounds_radius, 0.2f);
  } else {
    EXPECT_EQ(mesh.bounds_radius, 0.0f);
    for (const MeshVertex& v : mesh.vertices)
      EXPECT_EQ(v.position, mesh.vertices[0].position) << "a gone mark is no area";
  }
}

INSTANTIATE_TEST_SUITE_P(Ages, SkidFade,
                         ::testing::Values(FadeCase{"Fresh", 0, 0.8f}, FadeCase{"BeforeTheFade", 19.5f, 0.8f},
                                           FadeCase{"HalfFaded", 25, 0.4f}, FadeCase{"NearlyGone", 29, 0.08f},
                                           FadeCase{"Gone", 30.5f, 0}),
                         testing::CaseName{});

// A level driven by its own car.
class SkidScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    play_level(world, 1, 1, 1);
    GameObject* o = world->find_with_tag("Car");
    ASSERT_NE(o, nullptr);
    car = o->get_component<CarController>();
    marks = o->get_component<SkidMarks>();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(marks, nullptr);
    // The tutorial's prompts would hold the car back: drive from the script side only.
    car->player_input = false;
    world.run_seconds(1.0);
  }

  // Runs `seconds` with the inputs; returns whether any wheel laid a mark meanwhile.
  bool drive(float throttle, float steer, bool handbrake, double seconds) {
    car->set_input(throttle, steer, 0);
    car->set_handbrake(handbrake);
    bool marked = false;
    for (double t = 0; t < seconds; t += testing::World::kFrame) {
      world.frame();
      for (int i = 0; i < CarController::kWheelCount; ++i) marked = marked || marks->marking(i);
    }
    return marked;
  }

  int live() const { return marks->ring() != nullptr ? marks->ring()->live() : 0; }

  testing::World world;
  CarController* car = nullptr;
  SkidMarks* marks = nullptr;
};

TEST_F(SkidScenario, AStraightDriveLeavesNoMarks) {
  EXPECT_FALSE(drive(1, 0, false, 5.0));
  EXPECT_GT(car->speed_kmh(), 50.0f);
  EXPECT_FALSE(drive(0, 0, false, 1.0)) << "nor does rolling to a stop";
  EXPECT_EQ(live(), 0);
  EXPECT_EQ(world->find("SkidMarks"), nullptr) << "a car that never slid made nothing to draw";
}

// From 4 s at full throttle, what the driver does next (or what flings the car sideways, metres
// per second to its right) and exactly which tyres leave a mark.
struct SlideCase {
  const char* name;
  float throttle, steer, brake;
  bool handbrake;
  float fling;
  bool marks[CarController::kWheelCount];  // the wheels that lay a strip
};

class SkidWheels : public SkidScenario, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SkidWheels, TheTyresThatSlideLeaveMarksAndOnlyThey) {
  const SlideCase& c = GetParam();
  ASSERT_FALSE(drive(1, 0, false, 4.0));
  car->set_input(c.throttle, c.steer, c.brake);
  car->set_handbrake(c.handbrake);
  if (c.fling != 0) {
    auto& body = *car->game_object().get_component<Rigidbody>();
    body.set_velocity(body.velocity() + car->transform().right() * c.fling);
  }
  bool marked[CarController::kWheelCount] = {};
  for (double t = 0; t < 1.2; t += testing::World::kFrame) {
    world.frame();
    for (int i = 0; i < CarController::kWheelCount; ++i) marked[i] = marked[i] || marks->marking(i);
  }
  const bool any_expected = c.marks[0] || c.marks[1] || c.marks[2] || c.marks[3];
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    EXPECT_EQ(marked[i], c.marks[i]) << "wheel " << i;
  }
  EXPECT_EQ(live() > 0, any_expected);
}

INSTANTIATE_TEST_SUITE_P(Driving, SkidWheels,
                         ::testing::Values(SlideCase{"GentleBend", 0.4f, 0.1f, 0, false, 0, {}},
                                           SlideCase{"Coasting", 0, 0, 0, false, 0, {}},
                                           SlideCase{"HandbrakeTurn", 0.3f, 1, 0, true, 0, {false, false, true, true}},
                                           SlideCase{"HandbrakeStraight", 0, 0, 0, true, 0, {false, false, true, true}},
                                           SlideCase{"LockedBrakes", 0, 0, 1, false, 0, {true, true, true, true}},
                                           SlideCase{"FlungSideways", 0.5f, 0, 0, false, 9, {true, true, true, true}}),
                         testing::CaseName{});

TEST_F(SkidScenario, AHandbrakeTurnLeavesStripsUnderTheRearWheelsThatEndWhenGripReturnsAndFade) {
  ASSERT_FALSE(drive(1, 0, false, 4.0));
  ASSERT_GT(car->speed_kmh(), 40.0f);
  bool rear_marked[2] = {};
  car->set_input(0.3f, 1, 0);
  car->set_handbrake(true);
  for (double t = 0; t < 1.0; t += testing::World::kFrame) {
    world.frame();
    rear_marked[0] = rear_marked[0] || marks->marking(2);
    rear_marked[1] = rear_marked[1] || marks->marking(3);
  }
  EXPECT_TRUE(rear_marked[0] && rear_marked[1]) << "both rear tyres slid";
  const SkidRing* ring = marks->ring();
  ASSERT_NE(ring, nullptr);
  EXPECT_GT(ring->live(), 8);

  // Every mark lies a hair above the ground under it, along where the car went.
  const Vec3 at = car->transform().position();
  for (int i = 0; i < ring->slots(); ++i) {
    if (!ring->live(i)) continue;
    const Vec3 p = ring->from(i);
    EXPECT_GT(p.y, 0.0f) << "above the ground";
    EXPECT_LT(p.y, 0.1f) << "and only a hair";
    EXPECT_LT((p - at).length(), 40.0f);
  }
  const Renderer* r = marks->renderer();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->enabled());
  ASSERT_TRUE(r->custom_mesh);
  EXPECT_EQ(r->custom_mesh->vertices.size(), static_cast<std::size_t>(ring->slots()) * 4);
  EXPECT_GT(r->custom_mesh->bounds_radius, 1.0f);

  // Let go: the car straightens, the strips end and no new ones begin.
  drive(0.2f, 0, false, 1.5);
  const int strips = ring->strips();
  const int laid = ring->live();
  EXPECT_FALSE(drive(0.3f, 0, false, 2.0));
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_FALSE(ring->open(i)) << "wheel " << i;
  EXPECT_EQ(ring->strips(), strips);
  EXPECT_EQ(ring->live(), laid);

  // A paused game holds them; then they fade away and the marks stop drawing.
  world->set_time_scale(0);
  const float held = ring->opacity(0);
  world.run_seconds(40.0);
  EXPECT_EQ(ring->opacity(0), held);
  world->set_time_scale(1);
  world.run_seconds(marks->lifetime + 1.0);
  EXPECT_EQ(ring->live(), 0);
  EXPECT_FALSE(r->enabled());
}

TEST_F(SkidScenario, TheMarksGoWithTheirCar) {
  drive(1, 0, false, 3.0);
  drive(0.3f, 1, true, 0.8);
  ASSERT_NE(world->find("SkidMarks"), nullptr);
  world->destroy(car->game_object());
  world.frame();
  world.frame();
  EXPECT_EQ(world->find("SkidMarks"), nullptr);
}

TEST(SkidMarksOnASlope, TheMarksFollowTheGroundHeightAHairAboveIt) {
  testing::World world;
  Vec3 normal;
  Vec3 surface;
  CarController* car = nullptr;
  SkidMarks* marks = nullptr;
  world->build([&] {
    GameObject& floor = world->create_object("Hillside");
    floor.transform().set_position({0, -0.5f, 0});
    floor.transform().set_rotation(Quat::euler(-7, 0, 0));
    floor.add_component<BoxCollider>().size = {400, 1, 400};
    normal = floor.transform().up();
    surface = floor.transform().position() + normal * 0.5f;
    GameObject& o = world->create_object("Car");
    o.transform().set_position({0, 1.2f, 0});
    o.transform().set_rotation(Quat::euler(-7, 0, 0));
    car = &o.add_component<CarController>();
    car->player_input = false;
    marks = &o.add_component<SkidMarks>();
  });
  world.run_seconds(1.0);
  car->set_input(1, 0, 0);
  world.run_seconds(4.0);
  car->set_input(0.3f, 1, 0);
  car->set_handbrake(true);
  world.run_seconds(1.5);
  const SkidRing* ring = marks->ring();
  ASSERT_NE(ring, nullptr);
  ASSERT_GT(ring->live(), 8);
  float lowest = 1e9f;
  float highest = -1e9f;
  for (int i = 0; i < ring->slots(); ++i) {
    if (!ring->live(i)) continue;
    for (const Vec3 p : {ring->from(i), ring->to(i)}) {
      const float above = dot(p - surface, normal);
      EXPECT_GT(above, 0.0f) << "at " << p.x << ", " << p.y << ", " << p.z;
      EXPECT_LT(above, 0.08f) << "at " << p.x << ", " << p.y << ", " << p.z;
      lowest = std::min(lowest, p.y);
      highest = std::max(highest, p.y);
    }
  }
  EXPECT_GT(highest - lowest, 1.0f) << "the marks climb with the hill";
}

}  // namespace
}  // namespace pitlane
