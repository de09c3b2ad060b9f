// A heightfield collider is ground the size of a level: a ray onto it lands on the same
// triangles the grid describes (to the millimetre, corners and cell middles alike, on either
// side of each cell's diagonal), bodies come to rest on its slopes, and a new grid reshapes it.

#include "platform/physics/heightfield_collider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "physics_test_util.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

// Uneven ground: no two neighbouring cells lie in one plane, so a wrong diagonal or a shifted
// corner shows as a wrong height.
std::shared_ptr<HeightGrid> bumpy_grid(int columns, int rows, float cell) {
  auto g = std::make_shared<HeightGrid>();
  g->columns = columns;
  g->rows = rows;
  g->cell = cell;
  g->heights.resize(static_cast<std::size_t>(columns * rows));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      g->at(i, j) = 0.3f * static_cast<float>(i * j % 7) - 0.8f * static_cast<float>(i % 3) +
                    1.5f * std::sin(static_cast<float>(j) * 0.9f);
    }
  }
  return g;
}

class HeightfieldGround : public ::testing::Test {
 protected:
  static constexpr Vec3 kCorner{-10, 1, -8};

  void SetUp() override {
    grid = bumpy_grid(9, 7, 2.5f);
    GameObject& o = world->create_object("Hills");
    o.transform().set_position(kCorner);
    collider = &o.add_component<HeightfieldCollider>();
    collider->grid = grid;
  }

  // Where a ray straight down onto (x, z) of the grid meets the collider, in world space.
  bool ray_down(float x, float z, RaycastHit& hit) {
    const Vec3 from{kCorner.x + x, 50, kCorner.z + z};
    return world->service<PhysicsWorld>().raycast(from, {0, -1, 0}, 100, &hit);
  }

  World world;
  std::shared_ptr<HeightGrid> grid;
  HeightfieldCollider* collider = nullptr;
};

TEST_F(HeightfieldGround, EveryCornerSampleIsWhereTheGridSays) {
  for (int j = 0; j < grid->rows; ++j) {
    for (int i = 0; i < grid->columns; ++i) {
      SCOPED_TRACE("sample " + std::to_string(i) + "," + std::to_string(j));
      // A ray exactly along the grid's far border may slip past it in float: a millimetre inside.
      const float x = std::min(static_cast<float>(i) * grid->cell, grid->width() - 1e-3f);
      const float z = std::min(static_cast<float>(j) * grid->cell, grid->depth() - 1e-3f);
      RaycastHit hit;
      ASSERT_TRUE(ray_down(x, z, hit));
      EXPECT_EQ(hit.collider, collider);
      EXPECT_NEAR(hit.point.y, kCorner.y + grid->at(i, j), 1e-3f);
    }
  }
}

TEST_F(HeightfieldGround, InsideACellTheRayAndTheGridAgreeOnBothTriangles) {
  struct Spot {
    const char* name;
    float fx;  // position inside the cell, 0..1 along x and z
    float fz;
  };
  const Spot spots[] = {
      {"near the first corner", 0.2f, 0.15f},  {"just before the diagonal", 0.45f, 0.5f},
      {"just past the diagonal", 0.55f, 0.5f}, {"near the far corner", 0.85f, 0.9f},
      {"on the diagonal", 0.3f, 0.7f},         {"along an edge", 0.5f, 0.0f},
  };
  for (const Spot& s : spots) {
    for (int j = 0; j + 1 < grid->rows; j += 2) {
      for (int i = 0; i + 1 < grid->columns; i += 3) {
        SCOPED_TRACE(std::string(s.name) + " of cell " + std::to_string(i) + "," + std::to_string(j));
        const float x = (static_cast<float>(i) + s.fx) * grid->cell;
        const float z = (static_cast<float>(j) + s.fz) * grid->cell;
        RaycastHit hit;
        ASSERT_TRUE(ray_down(x, z, hit));
        EXPECT_NEAR(hit.point.y, kCorner.y + grid->height_at(x, z), 1e-3f);
        const Vec3 n = grid->normal_at(x, z);
        if (s.fx + s.fz != 1.0f) {  // on the diagonal either triangle's normal is right
          EXPECT_GT(dot(hit.normal, n), 0.9999f)
              << "normal " << hit.normal.x << "," << hit.normal.y << "," << hit.normal.z;
        }
      }
    }
  }
}

TEST_F(HeightfieldGround, ANewGridReshapesTheGroundAndNoGridMeetsNothing) {
  auto flat = std::make_shared<HeightGrid>(*grid);
  for (float& h : flat->heights) h = 4.0f;
  collider->grid = flat;
  RaycastHit hit;
  ASSERT_TRUE(ray_down(6.0f, 6.0f, hit));
  EXPECT_NEAR(hit.point.y, kCorner.y + 4.0f, 1e-3f);
  EXPECT_EQ(hit.normal, Vec3::up());

  collider->grid = std::make_shared<HeightGrid>();  // empty
  EXPECT_FALSE(ray_down(6.0f, 6.0f, hit));
}

// A box dropped onto a gentle slope slides to a stop lying flat on it.
// A ray that looks only at what lies near it leaves the ground out where it passes above every
// height under it. Lines of sight skimming the hills, just over a crest, just under it and
// through the middle of a hill, must meet the ground exactly where the world's own test says.
TEST_F(HeightfieldGround, ARayNearTheGroundMeetsItWhereTheWorldsTestDoes) {
  PhysicsWorld& physics = world->service<PhysicsWorld>();
  NearbyObjects near(16.0f);
  const float top = kCorner.y + grid->max_height();
  int hits = 0;
  int misses = 0;
  for (int k = 0; k < 400; ++k) {
    const float a = static_cast<float>(k) * 0.61f;
    const Vec3 from{kCorner.x + 2.0f + static_cast<float>(k % 9) * 1.7f,
                    top + 0.4f - static_cast<float>(k % 13) * 0.35f,
                    kCorner.z + 2.0f + static_cast<float>(k % 7) * 1.9f};
    const Vec3 dir{std::cos(a), -0.02f * static_cast<float>(k % 5), std::sin(a)};
    RaycastHit seen;
    RaycastHit expected;
    const bool got = physics.raycast(from, dir, 9.0f, near, &seen);
    ASSERT_EQ(got, physics.raycast(from, dir, 9.0f, &expected)) << "ray " << k;
    if (!got) {
      ++misses;
      continue;
    }
    ++hits;
    EXPECT_EQ(seen.distance, expected.distance) << "ray " << k;
    EXPECT_EQ(seen.collider, collider) << "ray " << k;
  }
  EXPECT_GT(hits, 50);
  EXPECT_GT(misses, 50);
}

// Short rays that stay over one cell (a wheel's, pointing down and a little aside) and long ones
// straight down, onto plain and onto stretched, lifted ground, from above it and from under it:
// a ray that looks only near it must find what the world's own test finds, to the last bit of
// the point, the normal and the distance, on both triangles of a cell, on its diagonal, at its
// corners and edges, and off the grid.
TEST(HeightfieldRays, ARayOverOneCellMeetsTheGroundExactlyAsTheWorldsTestDoes) {
  struct Ground {
    const char* name;
    Vec3 corner;
    Vec3 scale;
  };
  const Ground grounds[] = {{"plain", {-10, 1, -8}, {1, 1, 1}}, {"stretched", {-12, 3, -9}, {1.5f, 0.5f, 0.8f}}};
  struct Ray {
    const char* name;
    float lift;   // start above (below, negative) the ground under it
    float reach;  // metres along the ray
    Vec3 dir;
  };
  const Ray rays[] = {
      {"a wheel's", 0.6f, 1.0f, {0.02f, -1, -0.03f}}, {"straight down from high", 40.0f, 80.0f, {0, -1, 0}},
      {"straight down", 0.5f, 1.0f, {0, -1, 0}},      {"from under the ground", -0.5f, 1.0f, {0.01f, 1, 0.02f}},
      {"stopping short", 0.8f, 0.5f, {0, -1, 0}},
  };
  for (const Ground& g : grounds) {
    World world;
    auto grid = bumpy_grid(9, 7, 2.5f);
    GameObject& o = world->create_object("Hills");
    o.transform().set_position(g.corner);
    o.transform().set_local_scale(g.scale);
    auto& collider = o.add_component<HeightfieldCollider>();
    collider.grid = grid;
    PhysicsWorld& physics = world->service<PhysicsWorld>();
    NearbyObjects near;
    int hits = 0;
    int misses = 0;
    for (const Ray& r : rays) {
      // Cell middles, either side of the diagonal, on it, near corners and on edges, and a
      // little off the grid on both sides.
      for (float fi = -0.75f; fi < static_cast<float>(grid->columns) + 0.5f; fi += 0.35f) {
        for (float fj = -0.5f; fj < static_cast<float>(grid->rows) + 0.5f; fj += 0.5f) {
          SCOPED_TRACE(std::string(g.name) + " ground, " + r.name + " ray at " + std::to_string(fi) + "," +
                       std::to_string(fj));
          const float x = g.corner.x + fi * grid->cell * g.scale.x;
          const float z = g.corner.z + fj * grid->cell * g.scale.z;
          const float ground_y = g.corner.y + g.scale.y * grid->height_at(fi * grid->cell, fj * grid->cell);
          const Vec3 from{x, ground_y + r.lift, z};
          const Vec3 dir = r.dir.normalized();
          RaycastHit seen;
          RaycastHit expected;
          const bool got = physics.raycast(from, dir, r.reach, near, &seen);
          ASSERT_EQ(got, physics.raycast(from, dir, r.reach, &expected));
          if (!got) {
            ++misses;
            continue;
          }
          ++hits;
          EXPECT_EQ(seen.collider, &collider);
          EXPECT_EQ(seen.distance, expected.distance);
          EXPECT_EQ(seen.point, expected.point);
          EXPECT_EQ(seen.normal, expected.normal);
        }
      }
    }
    EXPECT_GT(hits, 500) << g.name;
    EXPECT_GT(misses, 100) << g.name;
  }
}

TEST(HeightfieldSlope, ABoxDroppedOnASlopeSettlesOnIt) {
  World world;
  auto slope = std::make_shared<HeightGrid>();
  slope->columns = 21;
  slope->rows = 21;
  slope->cell = 2.0f;
  for (int j = 0; j < slope->rows; ++j) {
    for (int i = 0; i < slope->columns; ++i) slope->heights.push_back(0.12f * static_cast<float>(i) * slope->cell);
  }
  GameObject& ground = world->create_object("Slope");
  ground.transform().set_position({-20, 0, -20});
  ground.add_component<HeightfieldCollider>().grid = slope;

  GameObject& box = world->create_object("Box");
  box.transform().set_position({0, 5, 0});
  box.add_component<BoxCollider>().size = {1, 1, 1};
  auto& rb = box.add_component<Rigidbody>();
  world.run_seconds(4.0);

  const Vec3 p = box.transform().position();
  const Vec3 normal = slope->normal_at(p.x + 20, p.z + 20);
  const float ground_y = slope->height_at(p.x + 20, p.z + 20);
  EXPECT_LT(rb.velocity().length(), 0.05f) << "at rest";
  EXPECT_GT(dot(box.transform().up(), normal), 0.995f) << "lying flat on the slope";
  // Its centre half its height off the slope, measured along the slope's normal.
  EXPECT_NEAR((p.y - ground_y) * normal.y, 0.5f, 0.05f);
}

// A body high over the ground is not tested against the ground's triangles at all, only once
// it comes down near them: wherever it comes down on stretched, lifted, bumpy ground (on a
// peak, in a dip, on a cell edge), it must land on the surface and stay there, never sink
// through it or stop short above it (some roll on down the bumps, on the surface).
TEST(HeightfieldDrop, BoxesFallingOnStretchedBumpyGroundLandOnIt) {
  World world;
  auto grid = bumpy_grid(12, 10, 2.0f);
  constexpr Vec3 kCorner{-12, 3, -9};
  constexpr Vec3 kScale{1.5f, 0.5f, 0.8f};
  GameObject& ground = world->create_object("Hills");
  ground.transform().set_position(kCorner);
  ground.transform().set_local_scale(kScale);
  ground.add_component<HeightfieldCollider>().grid = grid;
  auto surface = [&](Vec3 p) {
    return kCorner.y + kScale.y * grid->height_at((p.x - kCorner.x) / kScale.x, (p.z - kCorner.z) / kScale.z);
  };
  struct Drop {
    float i, j;  // where, in cells of the grid
  };
  const Drop drops[] = {{3, 3}, {4.5f, 2.5f}, {7, 6}, {8.25f, 4.75f}, {2, 7.5f}, {6, 1.5f}};
  std::vector<GameObject*> boxes;
  for (const Drop& d : drops) {
    GameObject& box = world->create_object("Box");
    const Vec3 at{kCorner.x + d.i * grid->cell * kScale.x, 0, kCorner.z + d.j * grid->cell * kScale.z};
    box.transform().set_position({at.x, surface(at) + 6.0f, at.z});
    box.add_component<BoxCollider>().size = {0.6f, 0.6f, 0.6f};
    box.add_component<Rigidbody>();
    boxes.push_back(&box);
  }
  world.run_seconds(5.0);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const Vec3 p = boxes[k]->transform().position();
    const float under = surface(p);
    EXPECT_GT(p.y, under) << "box " << k << " sank into the ground";
    EXPECT_LT(p.y, under + 0.6f) << "box " << k << " stopped above the ground";
  }
}

// A box gliding without gravity a little over flat ground towards a hill rising across its
// path: the rising cells stand higher than the box's lowest corner long before they touch it,
// and it must glide on untouched until the hillside meets it, then be stopped or turned up by
// it, never pass into the hill. Long boxes (a car's body) and small ones, turned or not.
struct GlideCase {
  const char* name;
  Vec3 size;
  float yaw;     // degrees about the vertical
  float height;  // of its lowest point over the flat ground at the start
};

class HeightfieldGlide : public ::testing::TestWithParam<GlideCase> {};

TEST_P(HeightfieldGlide, ABoxGlidingTowardsAHillGoesOnUntilItMeetsIt) {
  const GlideCase& c = GetParam();
  World world;
  auto hill = std::make_shared<HeightGrid>();
  hill->columns = 31;
  hill->rows = 11;
  hill->cell = 2.0f;
  // Flat up to x = 20 (sample 10), then rising one metre in two.
  for (int j = 0; j < hill->rows; ++j) {
    for (int i = 0; i < hill->columns; ++i) hill->heights.push_back(std::max(0, i - 10) * 1.0f);
  }
  GameObject& ground = world->create_object("Hill");
  ground.transform().set_position({0, 0, -10});
  ground.add_component<HeightfieldCollider>().grid = hill;
  GameObject& box = world->create_object("Box");
  const float lift = 0.5f * c.size.y;
  box.transform().set_position({8, c.height + lift, 0});
  box.transform().set_rotation(Quat::euler(0, c.yaw, 0));
  box.add_component<BoxCollider>().size = c.size;
  auto& rb = box.add_component<Rigidbody>();
  rb.use_gravity = false;
  rb.set_velocity({3, 0, 0});
  world.run_fixed_steps(100);  // two seconds: 6 m along, still over the flat
  const Vec3 glided = box.transform().position();
  EXPECT_NEAR(glided.y, c.height + lift, 1e-3f) << "untouched over the flat";
  EXPECT_NEAR(rb.velocity().x, 3.0f, 1e-3f) << "untouched over the flat";
  world.run_fixed_steps(400);
  const Vec3 p = box.transform().position();
  // Where the hillside stands as high as the box's middle: no part of it may reach past that.
  const float wall_x = 20.0f + 2.0f * p.y;
  EXPECT_LT(p.x, wall_x) << "it went into the hill";
  EXPECT_TRUE(rb.velocity().x < 2.9f || rb.velocity().y > 0.1f) << "the hill stopped it or turned it up";
}

INSTANTIATE_TEST_SUITE_P(Boxes, HeightfieldGlide,
                         ::testing::Values(GlideCase{"CarBodyHeadOn", {1.8f, 0.6f, 4.0f}, 90, 0.4f},
                                           GlideCase{"CarBodyAcross", {1.8f, 0.6f, 4.0f}, 0, 0.4f},
                                           GlideCase{"CarBodyTurned", {1.8f, 0.6f, 4.0f}, 35, 0.25f},
                                           GlideCase{"SmallCrateLow", {0.5f, 0.5f, 0.5f}, 20, 0.12f},
                                           GlideCase{"FlatSlabHigh", {3.0f, 0.2f, 3.0f}, 45, 1.0f}),
                         [](const ::testing::TestParamInfo<GlideCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pitlane::testing
