#include "content/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "content/road_path.h"
#include "content/theme.h"

namespace pitlane::content {

namespace {

// Beyond this distance from the road the hills are at their full size; the distance field is
// not worked out further out.
constexpr float kReach = 160.0f;
constexpr float kEdgeRise = 150.0f;  // the ring of high ground along the world's edge: its width
constexpr float kEdgeHeight = 70.0f;

float smoothstep(float lo, float hi, float x) {
  const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float mix(float a, float b, float t) { return a + (b - a) * t; }

Color mix(Color a, Color b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), 1}; }

// Integer hashing, so the noise is the same on every machine and compiler.
std::uint32_t hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u;
  h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
  h = (h ^ (h >> 15)) * 0x165667B1u;
  return h ^ (h >> 16);
}

float lattice(std::int32_t x, std::int32_t z, std::uint32_t seed) {
  return static_cast<float>(hash(x, z, seed) & 0xFFFFu) / 32767.5f - 1.0f;  // -1..1
}

// Smooth value noise, -1..1, features about one unit apart.
float value_noise(float x, float z, std::uint32_t seed) {
  const float fx = std::floor(x);
  const float fz = std::floor(z);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iz = static_cast<std::int32_t>(fz);
  const float tx = smoothstep(0, 1, x - fx);
  const float tz = smoothstep(0, 1, z - fz);
  const float a = mix(lattice(ix, iz, seed), lattice(ix + 1, iz, seed), tx);
  const float b = mix(lattice(ix, iz + 1, seed), lattice(ix + 1, iz + 1, seed), tx);
  return mix(a, b, tz);
}

// Four octaves: broad hills with smaller bumps on them; about -1..1.
float hills(float x, float z, std::uint32_t seed) {
  float sum = 0;
  float amplitude = 0.6f;
  float frequency = 1.0f;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * value_noise(x * frequency, z * frequency, seed + static_cast<std::uint32_t>(octave) * 101u);
    amplitude *= 0.45f;
    frequency *= 2.1f;
  }
  return sum;
}

// Calls visit(p, out) for every sample within kReach of the stretch a-b's bounds: p is the
// sample's place on the ground, out its entry in `field`.
template <typename Visit>
void for_samples_near(const HeightGrid& g, Vec2 corner, Vec2 a, Vec2 b, std::vector<float>& field, Visit visit) {
  const int reach_cells = static_cast<int>(std::ceil(kReach / g.cell));
  const int i0 = std::max(static_cast<int>((std::min(a.x, b.x) - corner.x) / g.cell) - reach_cells, 0);
  const int i1 = std::min(static_cast<int>((std::max(a.x, b.x) - corner.x) / g.cell) + reach_cells, g.columns - 1);
  const int j0 = std::max(static_cast<int>((std::min(a.y, b.y) - corner.y) / g.cell) - reach_cells, 0);
  const int j1 = std::min(static_cast<int>((std::max(a.y, b.y) - corner.y) / g.cell) + reach_cells, g.rows - 1);
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const Vec2 p{corner.x + static_cast<float>(i) * g.cell, corner.y + static_cast<float>(j) * g.cell};
      visit(p, field[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(i)]);
    }
  }
}

// Distance from each sample to the nearest stretch of the polyline, up to kReach.
std::vector<float> distance_field(const HeightGrid& g, Vec2 corner, const std::vector<PathSample>& s) {
  std::vector<float> d(g.heights.size(), kReach);
  for (std::size_t k = 0; k < s.size(); ++k) {
    const Vec2 a{s[k].position.x, s[k].position.z};
    const Vec2 b = k + 1 < s.size() ? Vec2{s[k + 1].position.x, s[k + 1].position.z} : a;
    const Vec2 ab{b.x - a.x, b.y - a.y};
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    for_samples_near(g, corner, a, b, d, [&](Vec2 p, float& out) {
      float t = 0;
      if (len2 > 0) t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
      const float dx = p.x - (a.x + ab.x * t);
      const float dz = p.y - (a.y + ab.y * t);
      out = std::min(out, std::sqrt(dx * dx + dz * dz));
    });
  }
  return d;
}

// Each sample's distance across the polyline, for samples straight beside one of its stretches
// (not off its two ends, nor round the outside of a bend) and more than `trim` metres along it
// from either end; kReach for the rest.
std::vector<float> across_field(const HeightGrid& g, Vec2 corner, const std::vector<PathSample>& s, float trim) {
  std::vector<float> d(g.heights.size(), kReach);
  if (s.size() < 2) return d;
  const float length = s.back().distance;
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    if (s[k].distance < trim || s[k + 1].distance > length - trim) continue;
    const Vec2 a{s[k].position.x, s[k].position.z};
    const Vec2 b{s[k + 1].position.x, s[k + 1].position.z};
    const Vec2 ab{b.x - a.x, b.y - a.y};
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    if (len2 <= 0) continue;
    for_samples_near(g, corner, a, b, d, [&](Vec2 p, float& out) {
      const float t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2;
      if (t < 0 || t > 1) return;
      const float dx = p.x - (a.x + ab.x * t);
      const float dz = p.y - (a.y + ab.y * t);
      out = std::min(out, std::sqrt(dx * dx + dz * dz));
    });
  }
  return d;
}

// The open ground's height at a point `d` metres from the road, before the edge ring.
float open_ground(Scenery scenery, float x, float z, float d, std::uint32_t seed) {
  // 0 at the flat band's edge, 1 once clear of the road: the bank the road sits in.
  const float bank = smoothstep(Terrain::kFlat, Terrain::kFlat + 45.0f, d);
  // How far the hills have grown: a few metres beside the road, tens of metres far from it.
  const float grown = smoothstep(Terrain::kFlat, kReach * 0.75f, d);
  const float n = hills(x / 170.0f, z / 170.0f, seed);
  switch (scenery) {
    case Scenery::Countryside:
      return bank * (mix(5.0f, 28.0f, grown) * n + mix(1.5f, 10.0f, grown));
    case Scenery::Canyon: {
      // Walls that rise steeply a little way off the road, their tops cut by ridged noise.
      const float ridge = 1.0f - std::abs(hills(x / 90.0f, z / 90.0f, seed + 7u));
      const float wall = smoothstep(Terrain::kFlat + 14.0f, Terrain::kFlat + 55.0f, d);
      return bank * (mix(1.5f, 6.0f, grown) * n) + wall * (22.0f + 16.0f * ridge);
    }
    case Scenery::SnowPass:
      return bank * (mix(6.0f, 38.0f, grown) * n + mix(2.0f, 18.0f, grown));
  }
  return 0.0f;
}

std::uint8_t byte(float c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Terrain::Terrain(const RoadPath& path, const Theme& theme, unsigned seed, Vec2 min, Vec2 max)
    : theme_(&theme), seed_(seed), corner_(min), grid_(std::make_shared<HeightGrid>()) {
  HeightGrid& g = *grid_;
  g.cell = kCell;
  g.columns = std::max(static_cast<int>(std::ceil((max.x - min.x) / kCell)) + 1, 2);
  g.rows = std::max(static_cast<int>(std::ceil((max.y - min.y) / kCell)) + 1, 2);
  g.heights.assign(static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows), 0.0f);
  const std::vector<float> road = distance_field(g, corner_, path.samples());
  cover_distance_ = across_field(g, corner_, path.samples(), kCoverMargin);
  road_distance_.reserve(road.size());
  const Vec3 spawn = path.samples().empty() ? Vec3{} : path.samples().front().position;
  const float w = g.width();
  const float h = g.depth();
  for (int j = 0; j < g.rows; ++j) {
    for (int i = 0; i < g.columns; ++i) {
      const float lx = static_cast<float>(i) * kCell;
      const float lz = static_cast<float>(j) * kCell;
      const float x = corner_.x + lx;
      const float z = corner_.y + lz;
      // The spawn's pad counts as road, so the start line's things stand on flat ground.
      const float from_spawn = std::hypot(x - spawn.x, z - spawn.z);
      float d = road[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(i)];
      d = std::min(d, std::max(from_spawn - kSpawnPad, 0.0f) + kFlat);
      road_distance_.push_back(d);
      float y = d <= kFlat ? 0.0f : open_ground(theme.scenery, x, z, d, seed);
      const float edge = std::min({lx, lz, w - lx, h - lz});
      const float ring = 1.0f - smoothstep(0.0f, kEdgeRise, edge);
      y += kEdgeHeight * ring * ring;
      g.at(i, j) = y;
    }
  }
}

float Terrain::height_at(Vec3 p) const { return grid_->height_at(p.x - corner_.x, p.z - corner_.y); }

Vec3 Terrain::normal_at(Vec3 p) const { return grid_->normal_at(p.x - corner_.x, p.z - corner_.y); }

float Terrain::base_under(Vec3 p, float radius) const {
  float low = height_at(p);
  for (const Vec2 o : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}, Vec2{0.7f, 0.7f}, Vec2{-0.7f, 0.7f},
                       Vec2{0.7f, -0.7f}, Vec2{-0.7f, -0.7f}}) {
    low = std::min(low, height_at(p + Vec3{o.x * radius, 0, o.y * radius}));
  }
  return low;
}

Vec3 Terrain::sample_normal(int i, int j) const {
  // Smooth shading: each sample's normal from its neighbours on either side.
  const HeightGrid& g = *grid_;
  const float dx = g.at(std::min(i + 1, g.columns - 1), j) - g.at(std::max(i - 1, 0), j);
  const float dz = g.at(i, std::min(j + 1, g.rows - 1)) - g.at(i, std::max(j - 1, 0));
  return Vec3{-dx, 2.0f * g.cell, -dz}.normalized();
}

Terrain::Blend Terrain::blend_at(float height, Vec3 normal, float x, float z) const {
  const float steep = 1.0f - normal.y;  // 0 flat; 0.1 about 26 degrees, 0.3 about 46
  // A little noise so the borders between materials wander instead of following contours.
  const float wobble = value_noise(x / 23.0f, z / 23.0f, seed_ + 31u);
  const float s = steep + 0.03f * wobble;
  const float hgt = height + 3.0f * wobble;
  switch (theme_->scenery) {
    case Scenery::Countryside:
      // Snow caps the high ground but does not hold on its steep faces.
      return {smoothstep(0.06f, 0.14f, s), smoothstep(0.22f, 0.32f, s),
              smoothstep(40.0f, 48.0f, hgt) * (1.0f - smoothstep(0.3f, 0.4f, s))};
    case Scenery::Canyon:
      // Loose red earth on the lower slopes, banded rock on the walls.
      return {smoothstep(0.03f, 0.1f, s), std::max(smoothstep(0.14f, 0.26f, s), smoothstep(12.0f, 18.0f, hgt)), 0};
    case Scenery::SnowPass:
      // Snow lies on all but the steep faces; dirt shows only where rock starts.
      return {smoothstep(0.2f, 0.26f, s), smoothstep(0.24f, 0.34f, s), 0};
  }
  return {0, 0, 0};
}

TerrainMaterial Terrain::material_at(Vec3 p) const {
  const Blend b = blend_at(height_at(p), normal_at(p), p.x, p.z);
  if (b.snow > 0.5f) return TerrainMaterial::Snow;
  if (b.rock > 0.5f) return TerrainMaterial::Rock;
  if (b.dirt > 0.5f) return TerrainMaterial::Dirt;
  switch (theme_->scenery) {
    case Scenery::Countryside:
      return TerrainMaterial::Grass;
    case Scenery::Canyon:
      return TerrainMaterial::Sand;
    case Scenery::SnowPass:
      return TerrainMaterial::Snow;
  }
  return TerrainMaterial::Grass;
}

Surface Terrain::surface_at(Vec3 p) const {
  switch (material_at(p)) {
    case TerrainMaterial::Grass:
      return Surface::Grass;
    case TerrainMaterial::Dirt:
    case TerrainMaterial::Rock:
      return Surface::Dirt;
    case TerrainMaterial::Sand:
      return Surface::Sand;
    case TerrainMaterial::Snow:
      return Surface::Snow;
  }
  return Surface::Grass;
}

std::shared_ptr<Mesh> Terrain::chunk_mesh(int ci, int cj, int ni, int nj, int step, float skirt, float covered) const {
  const HeightGrid& g = *grid_;
  auto samples = [step](int first, int cells) {
    std::vector<int> at;
    for (int k = 0; k < cells; k += step) at.push_back(first + k);
    at.push_back(first + cells);
    return at;
  };
  const std::vector<int> columns = samples(ci, ni);
  const std::vector<int> rows = samples(cj, nj);
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices.reserve(columns.size() * rows.size());
  auto vertex = [&](int i, int j, float drop) -> MeshVertex {
    const float lx = static_cast<float>(i) * g.cell;
    const float lz = static_cast<float>(j) * g.cell;
    return {{corner_.x + lx, g.at(i, j) - drop, corner_.y + lz}, sample_normal(i, j), {lx / g.width(), lz / g.depth()}};
  };
  for (int j : rows) {
    for (int i : columns) mesh->vertices.push_back(vertex(i, j, 0));
  }
  // Each cell split along the same diagonal as the collider's, (i + 1, j) to (i, j + 1).
  const auto row = static_cast<std::uint32_t>(columns.size());
  // A cell whose corners all lie well inside what the road's surface covers is hidden by it from
  // every side: leaving it out spares the depth test its pixels. The margin is more than a cell's
  // edge strays from the road's band on its bends, and more than the ground shows under the
  // surface's edge, a few centimetres above it, seen at a grazing angle from the road.
  const float hidden = covered - kCoverMargin;
  auto under_cover = [&](int i, int j) {
    return cover_distance_[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) +
                           static_cast<std::size_t>(i)] <= hidden;
  };
  for (std::uint32_t j = 0; j + 1 < rows.size(); ++j) {
    for (std::uint32_t i = 0; i + 1 < row; ++i) {
      if (hidden > 0 && under_cover(columns[i], rows[j]) && under_cover(columns[i + 1], rows[j]) &&
          under_cover(columns[i], rows[j + 1]) && under_cover(columns[i + 1], rows[j + 1])) {
        continue;
      }
      const std::uint32_t a = j * row + i;
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + row;
      const std::uint32_t d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  }
  if (skirt > 0) {
    // Round the edge once, each edge sample with a copy below it, and a wall between.
    std::vector<std::uint32_t> edge;
    const auto last_row = static_cast<std::uint32_t>(rows.size() - 1);
    for (std::uint32_t i = 0; i < row; ++i) edge.push_back(i);
    for (std::uint32_t j = 1; j <= last_row; ++j) edge.push_back(j * row + row - 1);
    for (std::uint32_t i = row - 1; i-- > 0;) edge.push_back(last_row * row + i);
    for (std::uint32_t j = last_row; j-- > 0;) edge.push_back(j * row);
    const auto top = static_cast<std::uint32_t>(mesh->vertices.size());
    for (std::uint32_t k : edge) {
      MeshVertex below = mesh->vertices[k];
      below.position.y -= skirt;
      mesh->vertices.push_back(below);
    }
    for (std::size_t k = 0; k + 1 < edge.size(); ++k) {
      const std::uint32_t lo0 = top + static_cast<std::uint32_t>(k);
      mesh->indices.insert(mesh->indices.end(), {edge[k], edge[k + 1], lo0, lo0, edge[k + 1], lo0 + 1});
    }
  }
  // Seen from above only, the ground hides its own far slopes: their back faces need no pixels.
  // The skirts face outwards, towards the neighbours they stand in for.
  mesh->one_sided = true;
  mesh->compute_bounds();
  return mesh;
}

std::vector<std::shared_ptr<Mesh>> Terrain::chunk_meshes(int cells, float covered) const {
  const HeightGrid& g = *grid_;
  std::vector<std::shared_ptr<Mesh>> out;
  for (int cj = 0; cj < g.rows - 1; cj += cells) {
    for (int ci = 0; ci < g.columns - 1; ci += cells) {
      out.push_back(
          chunk_mesh(ci, cj, std::min(cells, g.columns - 1 - ci), std::min(cells, g.rows - 1 - cj), 1, 0, covered));
    }
  }
  return out;
}

std::vector<std::shared_ptr<Mesh>> Terrain::far_chunk_meshes(int cells) const {
  const HeightGrid& g = *grid_;
  // Deeper than the coarser surface ever parts from the finer one along a shared edge.
  constexpr float kSkirt = 4.0f;
  // The road's banks: beyond them the hills have grown and no part of the road shows.
  constexpr float kBanks = kFlat + 45.0f;
  std::vector<std::shared_ptr<Mesh>> out;
  for (int cj = 0; cj < g.rows - 1; cj += cells) {
    for (int ci = 0; ci < g.columns - 1; ci += cells) {
      const int ni = std::min(cells, g.columns - 1 - ci);
      const int nj = std::min(cells, g.rows - 1 - cj);
      bool near_road = false;
      for (int j = cj; j <= cj + nj && !near_road; ++j) {
        for (int i = ci; i <= ci + ni && !near_road; ++i) {
          near_road = road_distance_[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) +
                                     static_cast<std::size_t>(i)] < kBanks;
        }
      }
      std::shared_ptr<Mesh> light = near_road ? nullptr : chunk_mesh(ci, cj, ni, nj, 2, kSkirt);
      // A sliver along the ground's edge saves less than its skirt costs.
      const auto fine_indices = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj) * 6;
      if (light && light->indices.size() * 2 >= fine_indices) light = nullptr;
      out.push_back(std::move(light));
    }
  }
  return out;
}

Texture Terrain::bake_texture(int size) const {
  const HeightGrid& g = *grid_;
  Color base = theme_->ground;
  Color dirt{0.45f, 0.35f, 0.22f, 1};
  Color rock{0.5f, 0.49f, 0.47f, 1};
  const Color snow{0.9f, 0.92f, 0.97f, 1};
  switch (theme_->scenery) {
    case Scenery::Countryside:
      break;
    case Scenery::Canyon:
      dirt = {0.72f, 0.45f, 0.28f, 1};
      rock = {0.62f, 0.34f, 0.22f, 1};
      break;
    case Scenery::SnowPass:
      dirt = {0.36f, 0.32f, 0.3f, 1};
      rock = {0.38f, 0.39f, 0.44f, 1};
      break;
  }
  // The materials are blended once per height sample (a few times fewer than texels) and the
  // texels between read them bilinearly, with a speckle of their own.
  std::vector<Color> at_sample(g.heights.size());
  for (int j = 0; j < g.rows; ++j) {
    for (int i = 0; i < g.columns; ++i) {
      const float wx = corner_.x + static_cast<float>(i) * g.cell;
      const float wz = corner_.y + static_cast<float>(j) * g.cell;
      const float hgt = g.at(i, j);
      const Blend b = blend_at(hgt, sample_normal(i, j), wx, wz);
      const Color c = mix(mix(mix(base, dirt, b.dirt), rock, b.rock), snow, b.snow);
      // Patches a few metres across, so the ground is not one flat colour; the rock is banded
      // by height, as layered stone is.
      const float patch = 0.07f * value_noise(wx / 9.0f, wz / 9.0f, seed_ + 57u);
      const float band = b.rock * 0.06f * std::sin(hgt * 1.7f + value_noise(wx / 30.0f, wz / 30.0f, seed_) * 2.0f);
      const float k = 1.0f + patch + band;
      at_sample[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(i)] = {
          c.r * k, c.g * k, c.b * k, 1};
    }
  }
  auto sample = [&](int i, int j) -> const Color& {
    return at_sample[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(i)];
  };
  auto picture = std::make_shared<Picture>();
  picture->width = size;
  picture->height = size;
  picture->name = "terrain";
  picture->rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  // Row y of the picture is v = (y + 0.5) / size, which the meshes map to z.
  for (int y = 0; y < size; ++y) {
    const float gz = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * static_cast<float>(g.rows - 1);
    const int j = std::min(static_cast<int>(gz), g.rows - 2);
    const float tz = gz - static_cast<float>(j);
    for (int x = 0; x < size; ++x) {
      const float gx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * static_cast<float>(g.columns - 1);
      const int i = std::min(static_cast<int>(gx), g.columns - 2);
      const float tx = gx - static_cast<float>(i);
      const Color c = mix(mix(sample(i, j), sample(i + 1, j), tx), mix(sample(i, j + 1), sample(i + 1, j + 1), tx), tz);
      const float k = 1.0f + 0.05f * lattice(x, y, seed_ + 91u);
      std::uint8_t* p =
          &picture
               ->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      p[0] = byte(c.r * k);
      p[1] = byte(c.g * k);
      p[2] = byte(c.b * k);
      p[3] = 255;
    }
  }
  return picture;
}

}  // namespace pitlane::content
