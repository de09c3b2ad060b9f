// The generated ground of a level, for each theme: flat at road height under the road and its
// verges and around the spawn, leaning into hills with no cliff at the road's edge, hills that
// grow from metres to tens of metres, high ground along the world's edge, materials by height
// and slope, and meshes that are the collider's triangles.

#include "content/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/road_path.h"
#include "content/theme.h"

namespace pitlane::content {
namespace {

// A winding road of about 800 m, spread as a level's would be.
const std::vector<Vec3> kRoute{{0, 0, 0}, {30, 0, 160}, {-40, 0, 330}, {20, 0, 500}, {120, 0, 640}, {90, 0, 780}};

struct ThemeCase {
  const char* theme;
  TerrainMaterial open;  // what flat low ground is made of
  Surface drives_as;
};

const ThemeCase kThemes[] = {
    {"countryside", TerrainMaterial::Grass, Surface::Grass},
    {"canyon", TerrainMaterial::Sand, Surface::Sand},
    {"snowpass", TerrainMaterial::Snow, Surface::Snow},
};

class TerrainOfTheme : public ::testing::TestWithParam<ThemeCase> {
 protected:
  TerrainOfTheme()
      : path(kRoute, 2.0f), theme(theme_for(GetParam().theme, 1)), terrain(path, theme, 7, {-320, -320}, {400, 1120}) {}

  // Each height sample with its world position and its distance from the road.
  template <class Fn>
  void each_sample(Fn fn) const {
    const HeightGrid& g = *terrain.grid();
    for (int j = 0; j < g.rows; j += 3) {
      for (int i = 0; i < g.columns; i += 3) {
        const Vec3 p{terrain.corner().x + static_cast<float>(i) * g.cell, 0,
                     terrain.corner().y + static_cast<float>(j) * g.cell};
        fn(p, g.at(i, j), path.distance_to(p));
      }
    }
  }

  RoadPath path;
  const Theme& theme;
  Terrain terrain;
};

TEST_P(TerrainOfTheme, IsFlatAtRoadHeightUnderTheRoadItsVergesAndTheSpawn) {
  for (const PathSample& s : path.samples()) {
    for (float across = -11.0f; across <= 11.0f; across += 0.5f) {
      const Vec3 p = s.position + s.right * across;
      ASSERT_EQ(terrain.height_at(p), 0.0f) << s.distance << " m along, " << across << " m across";
      ASSERT_EQ(terrain.normal_at(p), Vec3::up());
    }
  }
  for (float angle = 0; angle < 6.28f; angle += 0.4f) {
    const Vec3 p =
        kRoute.front() + Vec3{std::cos(angle), 0, std::sin(angle)} * (Terrain::kSpawnPad - Terrain::kCell * 1.5f);
    EXPECT_EQ(terrain.height_at(p), 0.0f) << "around the spawn";
  }
}

TEST_P(TerrainOfTheme, LeansIntoTheHillsWithoutACliffAtTheRoadEdge) {
  float steepest = 0;
  for (const PathSample& s : path.samples()) {
    for (float side : {-1.0f, 1.0f}) {
      for (float across = 11.0f; across < 30.0f; across += 1.0f) {
        const Vec3 a = s.position + s.right * (side * across);
        const Vec3 b = s.position + s.right * (side * (across + 1.0f));
        if (path.distance_to(b) < across) break;  // another stretch of road is nearer
        steepest = std::max(steepest, std::abs(terrain.height_at(b) - terrain.height_at(a)));
      }
    }
  }
  EXPECT_LT(steepest, 0.4f) << "metres of rise per metre within 30 m of the road";
  EXPECT_GT(steepest, 0.02f) << "the ground does rise or fall beside the road";
}

TEST_P(TerrainOfTheme, HillsGrowFromMetresBesideTheRoadToTensOfMetresFarOff) {
  float near_low = 0;
  float near_high = 0;
  float far_low = 1e9f;
  float far_high = -1e9f;
  const Vec2 lo = terrain.corner();
  const Vec2 hi = terrain.far_corner();
  each_sample([&](Vec3 p, float h, float d) {
    if (d > 25 && d < 45) {
      near_low = std::min(near_low, h);
      near_high = std::max(near_high, h);
    }
    const float edge = std::min({p.x - lo.x, hi.x - p.x, p.z - lo.y, hi.y - p.z});
    if (d > 150 && edge > 160) {
      far_low = std::min(far_low, h);
      far_high = std::max(far_high, h);
    }
  });
  EXPECT_GT(near_high - near_low, 1.0f) << "a few metres of rise beside the road";
  EXPECT_LT(near_high - near_low, 25.0f);
  EXPECT_GT(far_high - far_low, 12.0f) << "tens of metres far from it";
}

TEST_P(TerrainOfTheme, TheWorldsEdgeIsWalledByHighGround) {
  const HeightGrid& g = *terrain.grid();
  float highest_near_road = 0;
  each_sample([&](Vec3, float h, float d) {
    if (d < 40) highest_near_road = std::max(highest_near_road, h);
  });
  float lowest_edge = 1e9f;
  for (int i = 0; i < g.columns; ++i) lowest_edge = std::min({lowest_edge, g.at(i, 0), g.at(i, g.rows - 1)});
  for (int j = 0; j < g.rows; ++j) lowest_edge = std::min({lowest_edge, g.at(0, j), g.at(g.columns - 1, j)});
  EXPECT_GT(lowest_edge, highest_near_road + 20.0f);
}

TEST_P(TerrainOfTheme, MaterialsFollowHeightAndSlope) {
  const ThemeCase& c = GetParam();
  // Flat ground beside the road is the theme's own.
  const PathSample& s = path.at(300);
  const Vec3 verge = s.position + s.right * 14.0f;
  EXPECT_EQ(terrain.material_at(verge), c.open);
  EXPECT_EQ(terrain.surface_at(verge), c.drives_as);
  // Steep faces are bare rock, which drives as dirt; flat low ground is never rock.
  int steep = 0;
  each_sample([&](Vec3 p, float h, float) {
    const float up = terrain.normal_at(p + Vec3{0.3f, 0, 0.3f}).y;
    const TerrainMaterial m = terrain.material_at(p + Vec3{0.3f, 0, 0.3f});
    if (up < 0.6f) {
      ++steep;
      EXPECT_EQ(m, TerrainMaterial::Rock) << "a face of " << std::acos(up) * 57.3f << " degrees";
      EXPECT_EQ(terrain.surface_at(p + Vec3{0.3f, 0, 0.3f}), Surface::Dirt);
    }
    if (up > 0.995f && h < 10) {
      EXPECT_NE(m, TerrainMaterial::Rock) << "flat low ground";
    }
  });
  EXPECT_GT(steep, 0) << "the hills have steep faces";
}

TEST_P(TerrainOfTheme, TheMeshesAreTheGridsTriangles) {
  const HeightGrid& g = *terrain.grid();
  const auto meshes = terrain.chunk_meshes(32);
  std::size_t triangles = 0;
  for (const auto& mesh : meshes) {
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    // Drawn from above alone: the front faces below are all that may show.
    EXPECT_TRUE(mesh->one_sided);
    triangles += mesh->indices.size() / 3;
    for (std::size_t k = 0; k < mesh->indices.size(); k += 3) {
      const Vec3 a = mesh->vertices[mesh->indices[k]].position;
      const Vec3 b = mesh->vertices[mesh->indices[k + 1]].position;
      const Vec3 c = mesh->vertices[mesh->indices[k + 2]].position;
      // Faces up (wound counter-clockwise seen from above), and the grid's height in its middle.
      ASSERT_GT(cross(b - a, c - a).y, 0.0f);
      const Vec3 middle = (a + b + c) * (1.0f / 3.0f);
      ASSERT_NEAR(terrain.height_at(middle), middle.y, 1e-3f);
    }
    for (const MeshVertex& v : mesh->vertices) {
      ASSERT_GE(v.uv.x, 0.0f);
      ASSERT_LE(v.uv.x, 1.0f);
      ASSERT_GE(v.uv.y, 0.0f);
      ASSERT_LE(v.uv.y, 1.0f);
    }
  }
  EXPECT_EQ(triangles, static_cast<std::size_t>(2 * (g.columns - 1) * (g.rows - 1)));
}

// The lighter far meshes: one for each piece, none where the road or its banks cross; each
// stands on the grid's own samples (fewer of them) and covers its piece's whole ground, with
// a skirt below its edge and nothing above the ground. Their back faces are left out when
// drawn, so each triangle must face the way it is seen from: up, or (the skirt) out of the
// piece, towards the neighbour whose gap it fills.
TEST_P(TerrainOfTheme, FarMeshesAreLighterAndKeepClearOfTheRoad) {
  const HeightGrid& g = *terrain.grid();
  const auto fine = terrain.chunk_meshes(16);
  const auto far = terrain.far_chunk_meshes(16);
  ASSERT_EQ(far.size(), fine.size());
  int lighter = 0;
  int kept = 0;
  for (std::size_t k = 0; k < far.size(); ++k) {
    // Where the piece lies: the fine mesh's corners.
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (const MeshVertex& v : fine[k]->vertices) {
      x0 = std::min(x0, v.position.x);
      x1 = std::max(x1, v.position.x);
      z0 = std::min(z0, v.position.z);
      z1 = std::max(z1, v.position.z);
    }
    float nearest_road = 1e9f;
    for (const PathSample& s : path.samples()) {
      const float dx = std::max({x0 - s.position.x, s.position.x - x1, 0.0f});
      const float dz = std::max({z0 - s.position.z, s.position.z - z1, 0.0f});
      nearest_road = std::min(nearest_road, std::hypot(dx, dz));
    }
    if (!far[k]) {
      ++kept;
      continue;
    }
    ++lighter;
    EXPECT_GT(nearest_road, Terrain::kFlat) << "piece " << k << " is coarse where the road runs";
    ASSERT_EQ(far[k]->indices.size() % 3, 0u);
    EXPECT_LT(far[k]->indices.size(), fine[k]->indices.size() / 2) << "piece " << k;
    float fx0 = 1e9f, fx1 = -1e9f, fz0 = 1e9f, fz1 = -1e9f;
    for (const MeshVertex& v : far[k]->vertices) {
      fx0 = std::min(fx0, v.position.x);
      fx1 = std::max(fx1, v.position.x);
      fz0 = std::min(fz0, v.position.z);
      fz1 = std::max(fz1, v.position.z);
      // On a sample of the grid, at its height or (the skirt) below it.
      const float i = (v.position.x - terrain.corner().x) / g.cell;
      const float j = (v.position.z - terrain.corner().y) / g.cell;
      ASSERT_NEAR(i, std::round(i), 1e-3f);
      ASSERT_NEAR(j, std::round(j), 1e-3f);
      const float ground = g.at(static_cast<int>(std::lround(i)), static_cast<int>(std::lround(j)));
      ASSERT_LE(v.position.y, ground + 1e-3f);
      const bool on_ground = std::abs(v.position.y - ground) < 1e-3f;
      ASSERT_TRUE(on_ground || v.position.y < ground - 1.0f) << "a vertex just under the ground";
    }
    EXPECT_TRUE(far[k]->one_sided) << "piece " << k;
    const Vec3 centre{(x0 + x1) * 0.5f, 0, (z0 + z1) * 0.5f};
    int up = 0;
    int out = 0;
    for (std::size_t t = 0; t < far[k]->indices.size(); t += 3) {
      const Vec3 a = far[k]->vertices[far[k]->indices[t]].position;
      const Vec3 b = far[k]->vertices[far[k]->indices[t + 1]].position;
      const Vec3 c = far[k]->vertices[far[k]->indices[t + 2]].position;
      const Vec3 n = cross(b - a, c - a);
      const Vec3 middle = (a + b + c) * (1.0f / 3.0f);
      const Vec3 away{middle.x - centre.x, 0, middle.z - centre.z};
      if (n.y > 0) {
        ++up;
      } else {
        // A wall: level-facing, and outwards.
        ASSERT_NEAR(n.y, 0.0f, 1e-3f * n.length()) << "piece " << k << " triangle " << t / 3;
        ASSERT_GT(dot(n, away), 0.0f) << "piece " << k << " triangle " << t / 3 << " faces into its piece";
        ++out;
      }
    }
    EXPECT_GT(up, 0) << "piece " << k;
    EXPECT_GT(out, 0) << "piece " << k << ": a skirt";
    EXPECT_FLOAT_EQ(fx0, x0);
    EXPECT_FLOAT_EQ(fx1, x1);
    EXPECT_FLOAT_EQ(fz0, z0);
    EXPECT_FLOAT_EQ(fz1, z1);
  }
  EXPECT_GT(lighter, 0) << "ground far from the road has a lighter mesh";
  EXPECT_GT(kept, 0) << "the road's own pieces keep every sample";
}

TEST_P(TerrainOfTheme, TheBakedTextureShowsTheMaterials) {
  const Texture t = terrain.bake_texture(256);
  ASSERT_EQ(t->width, 256);
  ASSERT_EQ(t->rgba.size(), 256u * 256u * 4u);
  // The texel under flat ground beside the road is near the theme's ground colour.
  const Vec3 p = path.at(300).position + path.at(300).right * 14.0f;
  const Vec2 lo = terrain.corner();
  const Vec2 hi = terrain.far_corner();
  const int x = static_cast<int>((p.x - lo.x) / (hi.x - lo.x) * 256);
  const int y = static_cast<int>((p.z - lo.y) / (hi.y - lo.y) * 256);
  const std::uint8_t* texel = &t->rgba[(static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 4];
  EXPECT_NEAR(texel[0] / 255.0f, theme.ground.r, 0.12f);
  EXPECT_NEAR(texel[1] / 255.0f, theme.ground.g, 0.12f);
  EXPECT_NEAR(texel[2] / 255.0f, theme.ground.b, 0.12f);
}

INSTANTIATE_TEST_SUITE_P(Themes, TerrainOfTheme, ::testing::ValuesIn(kThemes),
                         [](const ::testing::TestParamInfo<ThemeCase>& param) {
                           return std::string(param.param.theme);
                         });

TEST(Terrain, TheSameSeedGivesTheSameGroundAndAnotherSeedOther) {
  const RoadPath path(kRoute, 2.0f);
  const Theme& theme = theme_for("countryside", 1);
  const Terrain a(path, theme, 5, {-320, -320}, {400, 1120});
  const Terrain b(path, theme, 5, {-320, -320}, {400, 1120});
  const Terrain c(path, theme, 6, {-320, -320}, {400, 1120});
  EXPECT_EQ(a.grid()->heights, b.grid()->heights);
  EXPECT_NE(a.grid()->heights, c.grid()->heights);
  EXPECT_EQ(a.bake_texture(64)->rgba, b.bake_texture(64)->rgba);
}

}  // namespace
}  // namespace pitlane::content
