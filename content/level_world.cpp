#include "content/level_world.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "content/art.h"
#include "content/layers.h"
#include "content/road_path.h"
#include "content/terrain.h"
#include "content/theme.h"
#include "content/world_kit.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/drivable_area.h"

namespace pitlane {

namespace {

using content::PathSample;
using content::RoadPath;
using content::Scenery;
using content::Theme;

constexpr float kSampleStep = 2.0f;
// 80 m of road per renderer, so what is behind is culled: a draw costs a software driver more
// than the hundred vertices a shorter piece would leave out, and the lamps 45 m apart that reach
// a piece stay within the four a draw takes.
constexpr int kSamplesPerChunk = 40;
constexpr float kGroundChunk = 160.0f;
constexpr float kGroundMargin = 260.0f;
constexpr int kTerrainChunkCells = 16;  // 128 m pieces, so what is behind the camera is culled
constexpr int kTerrainTexture = 512;    // texels a side over the whole ground: 3 to 5 m each

// A small deterministic generator: the same seed lays out the same scenery on every machine
// (the standard distributions are not the same everywhere).
class Dice {
 public:
  explicit Dice(unsigned seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ & 0xFFFFFFu) / static_cast<float>(0x1000000);
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }

 private:
  std::uint32_t state_;
};

GameObject& mesh_object(Transform& parent, std::string name, std::shared_ptr<Mesh> mesh, Texture texture, Color color,
                        Vec2 uv_scale = {1, 1}) {
  mesh->compute_bounds();
  GameObject& o = content::make_point(&parent, std::move(name), {0, 0, 0});
  auto& r = o.add_component<Renderer>();
  r.mesh = MeshKind::Custom;
  r.custom_mesh = std::move(mesh);
  r.material.main_texture = std::move(texture);
  r.material.main_texture_scale = uv_scale;
  r.material.color = color;
  r.cast_shadows = false;
  r.ground_layer = true;
  return o;
}

// A strip along samples [first, last] between two offsets from the middle line, at height y;
// v runs along the road in metres / v_metres.
std::shared_ptr<Mesh> strip(const std::vector<PathSample>& s, std::size_t first, std::size_t last, float from, float to,
                            float y, float v_metres) {
  auto mesh = std::make_shared<Mesh>();
  for (std::size_t i = first; i <= last; ++i) {
    const float v = s[i].distance / v_metres;
    const Vec3 a = s[i].position + s[i].right * from + Vec3{0, y, 0};
    const Vec3 b = s[i].position + s[i].right * to + Vec3{0, y, 0};
    mesh->vertices.push_back({a, {0, 1, 0}, {0, v}});
    mesh->vertices.push_back({b, {0, 1, 0}, {1, v}});
    if (i > first) {
      const auto k = static_cast<std::uint32_t>((i - first) * 2);
      mesh->indices.insert(mesh->indices.end(), {k - 2, k, k + 1, k - 2, k + 1, k - 1});
    }
  }
  return mesh;
}

// A strip raised `y` above the ground with its two sides down to the ground (y 0), so the
// ground under it never shows through the step between it and its lower neighbours. The sides
// share the top's texture coordinates at their edge.
std::shared_ptr<Mesh> raised_strip(const std::vector<PathSample>& s, std::size_t first, std::size_t last, float from,
                                   float to, float y, float v_metres) {
  auto mesh = std::make_shared<Mesh>();
  constexpr std::uint32_t kColumns = 4;  // from on the ground, from raised, to raised, to on the ground
  for (std::size_t i = first; i <= last; ++i) {
    const float v = s[i].distance / v_metres;
    const Vec3 a = s[i].position + s[i].right * from;
    const Vec3 b = s[i].position + s[i].right * to;
    const Vec3 up{0, y, 0};
    mesh->vertices.push_back({a, {0, 1, 0}, {0, v}});
    mesh->vertices.push_back({a + up, {0, 1, 0}, {0, v}});
    mesh->vertices.push_back({b + up, {0, 1, 0}, {1, v}});
    mesh->vertices.push_back({b, {0, 1, 0}, {1, v}});
    if (i > first) {
      const auto now = static_cast<std::uint32_t>(i - first) * kColumns;
      const std::uint32_t before = now - kColumns;
      for (std::uint32_t c = 0; c + 1 < kColumns; ++c) {
        mesh->indices.insert(mesh->indices.end(),
                             {before + c, now + c, now + c + 1, before + c, now + c + 1, before + c + 1});
      }
    }
  }
  return mesh;
}

void append(Mesh& to, const Mesh& more) {
  const auto base = static_cast<std::uint32_t>(to.vertices.size());
  to.vertices.insert(to.vertices.end(), more.vertices.begin(), more.vertices.end());
  for (std::uint32_t i : more.indices) to.indices.push_back(base + i);
}

GameObject& solid(Transform& parent, const char* name, Vec3 at, Vec3 size, content::Look look, float heading = 0) {
  GameObject& o = content::make_shape(&parent, name, at, size, std::move(look), content::Body::Solid);
  o.set_layer(content::layers::kCourse);
  o.transform().set_rotation(Quat::euler(0, heading, 0));
  return o;
}

float heading_of(Vec3 f) { return std::atan2(f.x, f.z) * 180.0f / 3.14159265f; }

// The floor's surface hook while a world answers it; a type of its own, so a world can tell
// whether the floor still asks it.
struct WorldSurface {
  const LevelWorld* world;
  Surface operator()(Vec3 p) const { return world->surface_at(p); }
};

}  // namespace

Surface LevelWorld::surface_at(Vec3 p) const {
  if (path_) {
    const float d = path_->distance_within(p);
    if (d <= kRoadHalfWidth) return Surface::Asphalt;
    if (d <= kRoadHalfWidth + kKerbWidth) return Surface::Kerb;
    if (d <= kRoadHalfWidth + 5) return Surface::Verge;
  }
  if (terrain_) return terrain_->surface_at(p);
  if (theme == nullptr) return Surface::Grass;
  switch (theme->scenery) {
    case Scenery::Canyon:
      return Surface::Sand;
    case Scenery::SnowPass:
      return Surface::Snow;
    case Scenery::Countryside:
      break;
  }
  return Surface::Grass;
}

float LevelWorld::ground_height(Vec3 p) const { return terrain_ ? terrain_->height_at(p) : 0.0f; }

void LevelWorld::awake() {
  if (theme == nullptr || route.size() < 2) return;
  // A coarser line than the mesh's, with the grid that answers what lies under a wheel.
  path_ = std::make_shared<const RoadPath>(route, 6.0f, kRoadHalfWidth + 5);
  dress_scene();
  build_ground();
  build_road();
  build_scenery();
}

void LevelWorld::on_enable() { take_floor(true); }
void LevelWorld::on_disable() { take_floor(false); }

void LevelWorld::take_floor(bool take) {
  if (!path_) return;  // nothing built: the floor keeps its own surface and area
  GameObject* floor = runtime().find("Ground");
  if (floor == nullptr) return;
  // The terrain is the ground while this world is active; the flat tiles would stand above its
  // valleys and cut through its hills' feet.
  if (terrain_) {
    for (Collider* tile : floor->get_components_in_children<Collider>(/*include_inactive=*/true)) {
      tile->set_enabled(!take);
    }
  }
  for (GroundSurface* surface : floor->get_components_in_children<GroundSurface>()) {
    const auto* asking = surface->surface_at.target<WorldSurface>();
    if (take) {
      surface->surface_at = WorldSurface{this};
    } else if (asking != nullptr && asking->world == this) {
      surface->surface_at = nullptr;
    }
  }
  auto* area = floor->get_component<DrivableArea>();
  if (!take || area == nullptr || !(ground_min_.x < ground_max_.x)) return;
  // Inside what this world drew, and inside the floor itself, so a car is put back before it
  // reaches either edge.
  Vec2 lo{ground_min_.x + kAreaInset, ground_min_.y + kAreaInset};
  Vec2 hi{ground_max_.x - kAreaInset, ground_max_.y - kAreaInset};
  if (const auto* drawn = floor->get_component<Renderer>()) {
    const Vec3 c = floor->transform().position();
    const Vec3 half = drawn->size * 0.5f;
    lo = {std::max(lo.x, c.x - half.x + kAreaInset), std::max(lo.y, c.z - half.z + kAreaInset)};
    hi = {std::min(hi.x, c.x + half.x - kAreaInset), std::min(hi.y, c.z + half.z - kAreaInset)};
  }
  area->min = lo;
  area->max = hi;
  // A car in the deepest valley is still in the world.
  if (terrain_) area->floor_y = std::min(area->floor_y, terrain_->grid()->min_height() - 10.0f);
}

void LevelWorld::dress_scene() {
  Runtime& rt = runtime();
  for (Camera* cam : rt.find_objects_of_type<Camera>()) {
    if (cam->orthographic) continue;
    cam->clear_color = theme->sky;
    cam->sky_zenith = theme->zenith;
    cam->fog_start = theme->fog_start;
    cam->fog_end = theme->fog_end;
  }
  for (Light* light : rt.find_objects_of_type<Light>()) {
    if (light->type != LightType::Directional) continue;
    light->color = theme->sun;
    light->intensity = theme->sun_intensity;
    light->ambient = theme->ambient;
    light->transform().set_rotation(Quat::euler(theme->sun_pitch, -30, 0));
  }
  // Headlights on where it is dark.
  for (Light* light : rt.find_objects_of_type<Light>(/*include_inactive=*/true)) {
    if (light->game_object().name() == "Headlight") light->set_enabled(theme->lamps);
  }
  // The level draws its own ground; the shared one stays as the floor the car drives on.
  if (GameObject* ground = rt.find("Ground")) {
    if (auto* r = ground->get_component<Renderer>()) r->set_enabled(false);
  }
}

void LevelWorld::build_ground() {
  const RoadPath path(route, 10.0f);
  float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  for (const PathSample& s : path.samples()) {
    x0 = std::min(x0, s.position.x);
    x1 = std::max(x1, s.position.x);
    z0 = std::min(z0, s.position.z);
    z1 = std::max(z1, s.position.z);
  }
  x0 = std::floor((x0 - kGroundMargin) / kGroundChunk) * kGroundChunk;
  z0 = std::floor((z0 - kGroundMargin) / kGroundChunk) * kGroundChunk;
  x1 += kGroundMargin;
  z1 += kGroundMargin;
  ground_min_ = {x0, z0};
  ground_max_ = {std::ceil((x1 - x0) / kGroundChunk) * kGroundChunk + x0,
                 std::ceil((z1 - z0) / kGroundChunk) * kGroundChunk + z0};
  terrain_ =
      std::make_shared<const content::Terrain>(RoadPath(route, kSampleStep), *theme, seed, ground_min_, ground_max_);
  const Vec2 corner = terrain_->corner();
  GameObject& ground = content::make_point(&transform(), "Terrain", {corner.x, 0, corner.y});
  ground.set_layer(content::layers::kCourse);
  ground.add_component<HeightfieldCollider>().grid = terrain_->grid();
  ground.add_component<GroundSurface>().surface_at = WorldSurface{this};
  // One texture over the whole ground: the materials blended once here, so drawing it costs
  // what any textured mesh costs.
  const Texture texture = terrain_->bake_texture(kTerrainTexture);
  // The road, its kerbs and its verges (out to the verges' outer edge) hide the ground under them.
  auto meshes = terrain_->chunk_meshes(kTerrainChunkCells, kRoadHalfWidth + 5);
  auto far_meshes = terrain_->far_chunk_meshes(kTerrainChunkCells);
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    // The chunks' vertices are in world coordinates; their renderers sit at the origin.
    GameObject& chunk = mesh_object(ground.transform(), "TerrainChunk", std::move(meshes[k]), texture, Color::white());
    chunk.transform().set_position({0, 0, 0});
    if (k < far_meshes.size() && far_meshes[k]) chunk.get_component<Renderer>()->far_mesh = std::move(far_meshes[k]);
  }
}

void LevelWorld::build_road() {
  const RoadPath path(route, kSampleStep);
  const auto& s = path.samples();
  if (s.size() < 2) return;
  GameObject& road = content::make_point(&transform(), "RoadMesh", {0, 0, 0});
  Transform& rt = road.transform();
  for (std::size_t first = 0; first + 1 < s.size(); first += kSamplesPerChunk) {
    const std::size_t last = std::min(first + kSamplesPerChunk, s.size() - 1);
    mesh_object(rt, "Road", strip(s, first, last, -kRoadHalfWidth, kRoadHalfWidth, 0.03f, 12.0f), content::art::road(),
                Color::white());
    // Both sides in one mesh: half the draws.
    auto verges = strip(s, first, last, -kRoadHalfWidth - 5, -kRoadHalfWidth - kKerbWidth, 0.015f, 8.0f);
    append(*verges, *strip(s, first, last, kRoadHalfWidth + kKerbWidth, kRoadHalfWidth + 5, 0.015f, 8.0f));
    mesh_object(rt, "Verge", std::move(verges), content::art::ground(), theme->verge);
    // The kerbs stand higher than the road and the verges: their sides close the steps, under
    // which the terrain is left out (chunk_meshes).
    auto kerbs = raised_strip(s, first, last, -kRoadHalfWidth - kKerbWidth, -kRoadHalfWidth, 0.05f, 4.0f);
    append(*kerbs, *raised_strip(s, first, last, kRoadHalfWidth, kRoadHalfWidth + kKerbWidth, 0.05f, 4.0f));
    mesh_object(rt, "Kerb", std::move(kerbs), content::art::kerb(), Color::white());
  }

  // Guard rails on the outside of sharp bends, one beam per pair of samples, posts between.
  constexpr Color kRail{0.75f, 0.77f, 0.8f, 1};
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const float turn = (s[i].turn + s[i + 1].turn) * 0.5f;
    if (std::abs(turn) < kSharpTurn) continue;
    const float side = turn > 0 ? -1.0f : 1.0f;  // a right-hand bend throws the car to the left
    const Vec3 a = s[i].position + s[i].right * (side * kRailOffset);
    const Vec3 b = s[i + 1].position + s[i + 1].right * (side * kRailOffset);
    // Where the road doubles back, the outside of one bend can lie on another stretch: no rail.
    if (path.distance_to((a + b) * 0.5f) < kRailOffset - 0.5f) continue;
    const float len = (b - a).length();
    solid(rt, "GuardRail", (a + b) * 0.5f + Vec3{0, 0.6f, 0}, {0.25f, 0.35f, len + 0.3f},
          content::plain(MeshKind::Box, kRail), heading_of(b - a));
    if (i % 2 == 0)
      solid(rt, "RailPost", a + Vec3{0, 0.4f, 0}, {0.15f, 0.8f, 0.15f},
            content::plain(MeshKind::Box, {0.35f, 0.35f, 0.38f, 1}));
  }
}

void LevelWorld::build_scenery() {
  const RoadPath path(route, 4.0f);
  Dice dice(seed);
  GameObject& group = content::make_point(&transform(), "Scenery", {0, 0, 0});
  Transform& at = group.transform();
  constexpr float kClear = kRoadHalfWidth + kKerbWidth + 4.0f;  // nothing stands closer to the road

  // Down onto the lowest ground under its footprint: a thing on a slope is buried a little on the
  // uphill side rather than floating on the downhill one.
  auto on_ground = [&](Vec3 p, float radius) {
    p.y = terrain_ ? terrain_->base_under(p, radius) : 0.0f;
    return p;
  };
  auto place = [&](float along, float side, float offset) -> std::optional<Vec3> {
    const PathSample& p = path.at(along);
    const Vec3 spot = p.position + p.right * (side * offset);
    // A bend can bring the road back near a spot beside another part of it.
    if (path.distance_to(spot) < kClear) return std::nullopt;
    return on_ground(spot, 0.3f);  // a trunk's or a rock's middle; wider things look again
  };

  const float length = path.length();
  for (float d = 10; d < length; d += dice.range(10, 22)) {
    const float side = dice.next() < 0.5f ? -1.0f : 1.0f;
    const float offset = dice.range(kClear + 2, 55);
    const auto spot = place(d, side, offset);
    if (!spot) continue;
    const Vec3 p = *spot;
    const float kind = dice.next();
    switch (theme->scenery) {
      case Scenery::Countryside:
        if (kind < 0.7f) {
          const float h = dice.range(3, 6);
          GameObject& tree = solid(at, "Tree", p + Vec3{0, h * 0.5f, 0}, {0.5f, h, 0.5f},
                                   content::plain(MeshKind::Cylinder, {0.42f, 0.28f, 0.15f, 1}));
          const float crown = dice.range(3, 5);
          content::make_shape(
              &tree.transform(), "Crown", {0, h * 0.5f + crown * 0.35f, 0}, {crown, crown * 0.9f, crown},
              content::plain(MeshKind::Sphere, {0.18f + dice.range(0, 0.1f), 0.45f + dice.range(0, 0.15f), 0.16f, 1}));
        } else if (kind < 0.85f) {
          // A fence beside the road, along it.
          const PathSample& q = path.at(d);
          const Vec3 f = on_ground(q.position + q.right * (side * (kClear + 1)), 5.0f);
          solid(at, "Fence", f + Vec3{0, 0.6f, 0}, {0.12f, 1.2f, 10},
                content::plain(MeshKind::Box, {0.62f, 0.5f, 0.35f, 1}), heading_of(q.forward));
        } else {
          const Vec3 size{dice.range(6, 10), dice.range(4, 6), dice.range(6, 10)};
          const Vec3 site = on_ground(p, std::max(size.x, size.z) * 0.7f);
          GameObject& house = solid(at, "House", site + Vec3{0, size.y * 0.5f, 0}, size,
                                    content::plain(MeshKind::Box, {0.9f, 0.86f, 0.76f, 1}), dice.range(0, 90));
          content::make_shape(&house.transform(), "Roof", {0, size.y * 0.5f + 0.8f, 0},
                              {size.x + 0.6f, 1.6f, size.z + 0.6f},
                              content::plain(MeshKind::Box, {0.65f, 0.2f, 0.15f, 1}));
        }
        break;
      case Scenery::Canyon:
        if (kind < 0.55f) {
          const float r = dice.range(1.5f, 4.5f);
          solid(at, "Rock", p + Vec3{0, r * 0.35f, 0}, {r * 1.4f, r, r * 1.2f},
                content::plain(MeshKind::Sphere, {0.6f + dice.range(0, 0.1f), 0.4f, 0.28f, 1}), dice.range(0, 180));
        } else if (kind < 0.8f) {
          const float h = dice.range(2.5f, 4.5f);
          GameObject& cactus = solid(at, "Cactus", p + Vec3{0, h * 0.5f, 0}, {0.6f, h, 0.6f},
                                     content::plain(MeshKind::Capsule, {0.25f, 0.5f, 0.22f, 1}));
          content::make_shape(&cactus.transform(), "Arm", {0.6f, h * 0.1f, 0}, {0.4f, h * 0.4f, 0.4f},
                              content::plain(MeshKind::Capsule, {0.25f, 0.5f, 0.22f, 1}));
        } else {
          // A canyon wall: a tall slab of rock further out.
          Vec3 size{dice.range(12, 24), dice.range(18, 40), dice.range(12, 30)};
          const auto far = place(d, side, offset + 25);
          if (far) {
            // Down to the foot of the slope it stands on, and as much taller, so none of it
            // floats and all of its height shows on the uphill side.
            const Vec3 site = on_ground(*far, std::max(size.x, size.z) * 0.5f);
            size.y += far->y - site.y;
            solid(at, "CanyonWall", site + Vec3{0, size.y * 0.5f, 0}, size,
                  content::plain(MeshKind::Box, {0.7f, 0.45f, 0.3f, 1}), dice.range(0, 60));
          }
        }
        break;
      case Scenery::SnowPass:
        if (kind < 0.75f) {
          const float h = dice.range(5, 9);
          GameObject& pine = solid(at, "Pine", p + Vec3{0, 1, 0}, {0.45f, 2, 0.45f},
                                   content::plain(MeshKind::Cylinder, {0.3f, 0.2f, 0.12f, 1}));
          content::make_shape(&pine.transform(), "Needles", {0, h * 0.35f, 0}, {h * 0.45f, h * 0.6f, h * 0.45f},
                              content::plain(MeshKind::Sphere, {0.08f, 0.26f, 0.18f, 1}));
          content::make_shape(&pine.transform(), "Top", {0, h * 0.7f, 0}, {h * 0.25f, h * 0.35f, h * 0.25f},
                              content::plain(MeshKind::Sphere, {0.85f, 0.88f, 0.95f, 1}));
        } else {
          const float r = dice.range(1.5f, 3.5f);
          solid(at, "Rock", p + Vec3{0, r * 0.3f, 0}, {r * 1.3f, r, r * 1.1f},
                content::plain(MeshKind::Sphere, {0.45f, 0.46f, 0.5f, 1}), dice.range(0, 180));
        }
        break;
    }
  }

  // A sign by the road every few hundred metres: the level's way on.
  for (float d = 120; d < length - 40; d += 260) {
    const PathSample& q = path.at(d);
    const Vec3 base = on_ground(q.position + q.right * (kRoadHalfWidth + kKerbWidth + 2.5f), 0.2f);
    solid(at, "SignPost", base + Vec3{0, 1.5f, 0}, {0.15f, 3, 0.15f},
          content::plain(MeshKind::Box, {0.4f, 0.4f, 0.42f, 1}));
    GameObject& board = content::make_shape(&at, "Sign", base + Vec3{0, 3.2f, 0}, {2.4f, 1.2f, 0.1f},
                                            content::textured(MeshKind::Box, content::art::stripes(), {2, 1}));
    board.transform().set_rotation(Quat::euler(0, heading_of(q.forward), 0));
  }

  if (theme->lamps) {
    // Lamps along the road: at dusk they light it, and the few nearest light each thing.
    bool left = false;
    for (float d = 20; d < length; d += 45) {
      const PathSample& q = path.at(d);
      const float side = left ? -1.0f : 1.0f;
      left = !left;
      const Vec3 base = on_ground(q.position + q.right * (side * (kRoadHalfWidth + kKerbWidth + 1.2f)), 0.2f);
      // The head hangs out over the kerb from its post.
      GameObject& post = solid(at, "LampPost", base + Vec3{0, 3, 0}, {0.2f, 6, 0.2f},
                               content::plain(MeshKind::Cylinder, {0.25f, 0.25f, 0.28f, 1}));
      GameObject& lamp = content::make_shape(&post.transform(), "Lamp", q.right * (-side * 1.2f) + Vec3{0, 3, 0},
                                             {0.7f, 0.3f, 0.7f}, content::plain(MeshKind::Box, {1, 0.92f, 0.7f, 1}));
      auto& light = lamp.add_component<Light>();
      light.color = {1, 0.85f, 0.55f, 1};
      light.intensity = 1.6f;
      light.range = 22;
    }
  }
}

}  // namespace pitlane
