/*
 * Builds one small world of renderers and checks how a draw list sorts them for a camera: culled,
 * or placed in the single, batched, ground or transparent list. A table pairs each thing with the
 * place it should get, and the fixture turns the rows into scene objects and remembers each
 * renderer's name, since the list hands back only pointers. The tests then build lists from that
 * world, some after adding objects or changing the cull options, and check placement, batches,
 * draw order, shadow flags, categories and the choice of lighter meshes.
 */
#include "app/desktop/draw_list.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/render/renderer.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

using testing::World;

// One value for each of the list's four outputs, plus Culled for a thing that must appear in none
// of them.
enum class Goes { Culled, Single, Batched, Ground, Transparent };

const char* goes_name(Goes g) {
  switch (g) {
    case Goes::Culled:
      return "culled";
    case Goes::Single:
      return "single";
    case Goes::Batched:
      return "batched";
    case Goes::Ground:
      return "ground";
    case Goes::Transparent:
      return "transparent";
  }
  return "?";
}

// A row of the scene table. Rows are filled by position, so the order of the fields matters; those
// with defaults come last so that a plain opaque thing can leave them out.
struct Thing {
  const char* name;
  Vec3 position;
  MeshKind mesh;
  Vec3 size;
  Goes goes;
  float alpha = 1;
  bool textured = false;
  // Makes the object a child of the one tagged "Car".
  bool on_car = false;
  bool disabled = false;
  bool ground_layer = false;
};

// A chase view from (0, 2, 0) looking down +z; fog ends at 450 m and small things go at 300 m;
// one lamp stands at (10, 4, 60).
const Thing kThings[] = {
    {"tree near", {3, 2, 20}, MeshKind::Sphere, {3, 3, 3}, Goes::Batched},
    {"tree mid", {-6, 2, 45}, MeshKind::Sphere, {3, 3, 3}, Goes::Batched},
    {"tree far", {8, 2, 150}, MeshKind::Sphere, {3, 3, 3}, Goes::Batched},
    {"trunk", {3, 0.5f, 20}, MeshKind::Cylinder, {0.4f, 2, 0.4f}, Goes::Batched},
    {"fence", {-4, 0.5f, 30}, MeshKind::Box, {0.2f, 1, 4}, Goes::Batched},
    {"sign with a picture", {4, 1, 25}, MeshKind::Box, {1, 1, 0.1f}, Goes::Batched, 1, true},
    {"behind the camera", {0, 2, -20}, MeshKind::Sphere, {3, 3, 3}, Goes::Culled},
    {"far off to the left", {-300, 2, 30}, MeshKind::Sphere, {3, 3, 3}, Goes::Culled},
    {"beyond the fog", {0, 2, 600}, MeshKind::Box, {20, 20, 20}, Goes::Culled},
    {"small and far", {0, 1, 350}, MeshKind::Box, {1, 1, 1}, Goes::Culled},
    {"big and far", {0, 10, 350}, MeshKind::Box, {30, 20, 30}, Goes::Batched},
    {"switched off", {0, 2, 30}, MeshKind::Box, {1, 1, 1}, Goes::Culled, 1, false, false, true},
    {"lamp-lit rock", {12, 1, 62}, MeshKind::Sphere, {2, 2, 2}, Goes::Single},
    {"car body", {0, 1, 8}, MeshKind::Box, {2, 1, 4}, Goes::Single, 1, false, true},
    {"soldier", {2, 1, 40}, MeshKind::Capsule, {0.5f, 1.8f, 0.5f}, Goes::Single},
    {"smoke", {0, 3, 30}, MeshKind::Sphere, {2, 2, 2}, Goes::Transparent, 0.5f},
    {"glass far", {0, 3, 90}, MeshKind::Box, {2, 2, 2}, Goes::Transparent, 0.4f},
    {"field", {0, -0.1f, 100}, MeshKind::Box, {400, 0.2f, 400}, Goes::Ground},
    {"kerb", {4, 0.05f, 30}, MeshKind::Box, {0.5f, 0.1f, 20}, Goes::Ground, 1, false, false, false, true},
};

// The constructor turns every row of the table into an object with one renderer, so each test
// starts from the same scene and adds to it or adjusts the options before it builds a list.
class DrawListTest : public ::testing::Test {
 protected:
  DrawListTest() {
    picture->width = picture->height = 2;
    // 2 x 2 pixels of 4 bytes each: 16 bytes, all opaque white.
    picture->rgba.assign(16, 255);
    GameObject& car = world->create_object("Car");
    car.set_tag("Car");
    for (const Thing& t : kThings) {
      GameObject& o = world->create_object(t.name);
      if (t.on_car) o.transform().set_parent(&car.transform());
      o.transform().set_position(t.position);
      auto& r = o.add_component<Renderer>();
      r.mesh = t.mesh;
      r.size = t.size;
      r.material.color.a = t.alpha;
      r.ground_layer = t.ground_layer;
      if (t.textured) r.material.main_texture = picture;
      if (t.disabled) r.set_enabled(false);
      // Keyed by address, because a draw item identifies what it draws only by its renderer
      // pointer.
      names[&r] = t.name;
    }
    // The lamp is about 4.1 m from the centre of the lamp-lit rock at (12, 1, 62), the sphere that
    // the table expects among the singles while the opaque trees are batched.
    lamps.push_back({{10, 4, 60}, Color::white(), 1, 8});
    options.eye = {0, 2, 0};
    options.reach = 450;
    options.small_reach = 300;
    // Only a pointer is kept, so a copy of the options reads the same lamps, and the vector must
    // live as long as any list is being built from them.
    options.lamps = &lamps;
  }

  [[nodiscard]] Frustum view() const {
    // The far plane, at 1000 m, lies well past the 450 m reach: the box 600 m ahead is inside the
    // frustum, so only the reach can cull it.
    return Frustum(Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000) * Mat4::view(options.eye, Quat::identity()));
  }

  // Where each renderer went; a renderer in two places shows as both, joined.
  std::map<std::string, std::string> sorted(const DrawList& list) {
    std::map<std::string, std::string> where;
    auto put = [&](const std::vector<DrawItem>& items, Goes g) {
      for (const DrawItem& i : items) {
        // Throws for a renderer without a recorded name, so a test that adds an object has to
        // enter it in names before it calls this.
        std::string& w = where[names.at(i.renderer)];
        // A second sighting is appended, giving for example "single+batched", which equals no
        // single place name and so fails the comparison.
        w += w.empty() ? goes_name(g) : std::string("+") + goes_name(g);
      }
    };
    put(list.singles(), Goes::Single);
    put(list.batched(), Goes::Batched);
    put(list.ground(), Goes::Ground);
    put(list.transparent(), Goes::Transparent);
    return where;
  }

  World world;
  std::shared_ptr<Picture> picture = std::make_shared<Picture>();
  std::map<const Renderer*, std::string> names;
  std::vector<PointLight> lamps;
  CullOptions options;
};

TEST_F(DrawListTest, EverythingInViewIsDrawnOnceInItsPlaceAndNothingElse) {
  DrawList list;
  list.build(world->find_objects_of_type<Renderer>(), view(), options);
  const auto where = sorted(list);
  for (const Thing& t : kThings) {
    const auto it = where.find(t.name);
    if (t.goes == Goes::Culled) {
      // The iterator is read only when the check fails, and then it points at a real entry.
      EXPECT_EQ(it, where.end()) << t.name << " is drawn as " << it->second;
    } else {
      // Has to stop the test here, as the next line reads through the iterator.
      ASSERT_NE(it, where.end()) << t.name << " is not drawn";
      EXPECT_EQ(it->second, goes_name(t.goes)) << t.name;
    }
  }
}

// Instancing changes how things are drawn, not what: with batches or without, the same set.
TEST_F(DrawListTest, BatchingDrawsTheSameSetAsOneByOne) {
  DrawList batched;
  batched.build(world->find_objects_of_type<Renderer>(), view(), options);
  CullOptions single = options;
  // The only difference between the two builds, so any change in the drawn set comes from
  // batching.
  single.batch = false;
  DrawList one_by_one;
  one_by_one.build(world->find_objects_of_type<Renderer>(), view(), single);
  EXPECT_TRUE(one_by_one.batches().empty());
  EXPECT_EQ(one_by_one.size(), batched.size());
  std::map<std::string, std::string> a = sorted(batched);
  std::map<std::string, std::string> b = sorted(one_by_one);
  for (auto& [name, how] : a) {
    // Only a plain "batched" is renamed; a thing listed twice keeps its joined text and still
    // shows up as a difference between the maps.
    if (how == "batched") how = "single";
  }
  EXPECT_EQ(a, b);
}

TEST_F(DrawListTest, BatchesShareShapeAndPictureAndCoverEveryBatchedThing) {
  DrawList list;
  list.build(world->find_objects_of_type<Renderer>(), view(), options);
  // Each batch is a half-open range of positions in the batched list. Adding up the lengths and
  // comparing with the size of that list catches items that no batch would draw.
  std::size_t covered = 0;
  for (const DrawBatch& batch : list.batches()) {
    ASSERT_LT(batch.begin, batch.end);
    covered += batch.end - batch.begin;
    for (std::size_t i = batch.begin; i < batch.end; ++i) {
      const DrawItem& item = list.batched()[i];
      MeshShape shape{};
      // The shape depends on the item's far flag as well as its mesh, so a near and a far sphere
      // come out as different shapes and cannot share a batch.
      ASSERT_TRUE(DrawList::batch_shape(*item.renderer, item.far, shape)) << names.at(item.renderer);
      EXPECT_EQ(shape, batch.shape) << names.at(item.renderer);
      // Pictures are compared by address: two things share a batch only if they use the very same
      // picture object.
      EXPECT_EQ(item.renderer->material.main_texture.get(), batch.texture) << names.at(item.renderer);
      if (i > batch.begin) {
        EXPECT_LE(list.batched()[i - 1].distance, item.distance) << "near to far in a batch";
      }
    }
  }
  EXPECT_EQ(covered, list.batched().size());
  // The near trees share one draw; the far one has the lighter sphere, so a draw of its own.
  std::map<MeshShape, int> spheres;
  for (const DrawBatch& batch : list.batches()) {
    // Only the three trees are counted here. The rock is a sphere too but goes to the singles, and
    // the smoke goes to the transparent list.
    if (batch.shape == MeshShape::Sphere || batch.shape == MeshShape::SphereLow) {
      spheres[batch.shape] += static_cast<int>(batch.end - batch.begin);
    }
  }
  EXPECT_EQ(spheres[MeshShape::Sphere], 2);
  EXPECT_EQ(spheres[MeshShape::SphereLow], 1);
}

TEST_F(DrawListTest, DrawOrderSparesTheDepthTestAndBlendsBackToFront) {
  DrawList list;
  list.build(world->find_objects_of_type<Renderer>(), view(), options);
  ASSERT_EQ(list.ground().size(), 2u);
  // The kerb is centred at y = 0.05 and the field at -0.1. With the upper layer drawn first, the
  // depth test can reject the field's pixels hidden beneath it.
  EXPECT_EQ(names.at(list.ground()[0].renderer), "kerb") << "the higher ground layer first";
  ASSERT_EQ(list.transparent().size(), 2u);
  // The glass at 90 m must be in the picture before the smoke at 30 m is blended over it; the
  // other order would blend them wrongly.
  EXPECT_EQ(names.at(list.transparent()[0].renderer), "glass far") << "see-through things far to near";
  for (std::size_t i = 1; i < list.singles().size(); ++i) {
    EXPECT_LE(list.singles()[i - 1].distance, list.singles()[i].distance) << "opaque singles near to far";
  }
}

// The terrain's chunks sit at the origin whatever their hills and are far wider than a stretch of
// road: a chunk whose centre is nearer than the road lying on it still comes after the road, so
// the road's pixels are not shaded twice (terrain under them, then the road over it).
TEST_F(DrawListTest, TheRoadIsDrawnBeforeTheTerrainItLiesOn) {
  GameObject& chunk = world->create_object("TerrainChunk");
  auto& terrain = chunk.add_component<Renderer>();
  terrain.mesh = MeshKind::Box;
  terrain.size = {120, 0.1f, 120};
  terrain.ground_layer = true;
  // The chunk's centre is 20 m ahead and the road's 60 m, both at height 0, so neither height nor
  // distance would put the road first.
  chunk.transform().set_position({0, 0, 20});
  // Needed before the ground list is turned into names below, as the lookup throws for an unknown
  // renderer.
  names[&terrain] = "terrain chunk";
  GameObject& strip = world->create_object("Road");
  auto& road = strip.add_component<Renderer>();
  road.mesh = MeshKind::Box;
  road.size = {8, 0.02f, 40};
  road.ground_layer = true;
  // The road's meshes carry their lift above the ground in their vertices: the origin is at 0.
  strip.transform().set_position({0, 0, 60});
  names[&road] = "road far";
  DrawList list;
  list.build(world->find_objects_of_type<Renderer>(), view(), options);
  std::vector<std::string> order;
  for (const DrawItem& item : list.ground()) order.push_back(names.at(item.renderer));
  const std::vector<std::string> expected = {"kerb", "road far", "terrain chunk", "field"};
  EXPECT_EQ(order, expected) << "the road's layers first (highest first, then near to far), then the terrain";
}

// What reaches into the shadow map's sphere reads the map; the rest skips its cost, and a batch
// never mixes the two.
TEST_F(DrawListTest, OnlyWhatReachesTheShadowedSphereReadsTheMap) {
  // The near tree's centre is about 6.2 m from this point, well inside the radius. The car body's
  // is about 17.0 m away and counts only because of its own extent: half its diagonal is about 2.3
  // m, which brings it within 15 m.
  options.shadow_centre = {0, 0, 25};
  options.shadow_radius = 15;
  DrawList list;
  list.build(world->find_objects_of_type<Renderer>(), view(), options);
  std::map<std::string, bool> shadowed;
  // Walks the four lists through pointers, so none of them is copied.
  for (const auto* items : {&list.singles(), &list.batched(), &list.ground(), &list.transparent()}) {
    for (const DrawItem& i : *items) shadowed[names.at(i.renderer)] = i.shadowed;
  }
  // A culled thing has no entry and makes the lookup throw, so it cannot pass for one that skips
  // the map.
  EXPECT_TRUE(shadowed.at("tree near"));
  EXPECT_TRUE(shadowed.at("car body"));
  EXPECT_TRUE(shadowed.at("field")) << "a ground chunk under the sphere";
  EXPECT_FALSE(shadowed.at("tree mid"));
  EXPECT_FALSE(shadowed.at("tree far"));
  EXPECT_FALSE(shadowed.at("lamp-lit rock"));
  for (const DrawBatch& batch : list.batches()) {
    for (std::size_t i = batch.begin; i < batch.end; ++i) {
      // The flag belongs to the whole batch, so every item in it has to agree.
      EXPECT_EQ(list.batched()[i].shadowed, batch.shadowed);
    }
  }
}

// The frame's tallies split by what is drawn: each item carries its renderer's category.
TEST_F(DrawListTest, EachItemCountsAsWhatItDraws) {
  GameObject& chunk = world->create_object("TerrainChunk");
  auto& ground = chunk.add_component<Renderer>();
  ground.mesh = MeshKind::Box;
  ground.size = {20, 0.1f, 20};
  ground.ground_layer = true;
  chunk.transform().set_position({0, 0, 40});
  names[&ground] = "TerrainChunk";
  // A piece of a burst: standing, but it casts no shadow.
  GameObject& spark = world->create_object("Piece");
  auto& piece = spark.add_component<Renderer>();
  piece.size = {0.2f, 0.2f, 0.2f};
  piece.cast_shadows = false;
  spark.transform().set_position({1, 1, 15});
  names[&piece] = "spark";
  const std::map<std::string, DrawCategory> expected = {
      {"spark", DrawCategory::Effects},         {"tree near", DrawCategory::Scenery},
      {"lamp-lit rock", DrawCategory::Scenery}, {"car body", DrawCategory::Cars},
      {"field", DrawCategory::Terrain},         {"kerb", DrawCategory::Road},
      {"TerrainChunk", DrawCategory::Terrain},
  };
  DrawList list;
  list.build(world->find_objects_of_type<Renderer>(), view(), options);
  std::map<std::string, DrawCategory> seen;
  for (const auto* items : {&list.singles(), &list.batched(), &list.ground(), &list.transparent()}) {
    for (const DrawItem& i : *items) seen[names.at(i.renderer)] = i.category;
  }
  for (const auto& [name, category] : expected) {
    // Checked first because the subscript below would insert a default category for a thing that
    // was never drawn.
    ASSERT_TRUE(seen.contains(name)) << name << " is not drawn";
    // Compared as text so that a failure prints the two category names instead of bare numbers.
    EXPECT_STREQ(category_name(seen[name]), category_name(category)) << name;
  }
}

// A mesh with a lighter one of its own switches to it only once its nearest point is past
// far_mesh_beyond; round things' shorter distance does not count; the map takes the lighter one.
TEST_F(DrawListTest, ALighterMeshOfItsOwnIsTakenFromItsOwnDistance) {
  // The square is 40 m wide, so its corners are about 28.3 m from its centre. At z = 130 the
  // nearest point is some 102 m away, short of the 120 m limit; at 220 it is about 192 m away,
  // past it.
  struct Case {
    const char* name;
    float z;  // of its centre; it reaches 28 m from there
    bool all_far;
    bool far;
  };
  const Case cases[] = {
      {"near ground", 60, false, false},
      {"past round things' distance, short of its own", 130, false, false},
      {"past its own distance", 220, false, true},
      {"near ground on the map", 60, true, true},
  };
  auto square = std::make_shared<Mesh>();
  for (const Vec3 corner : {Vec3{-20, 0, -20}, Vec3{20, 0, -20}, Vec3{20, 0, 20}, Vec3{-20, 0, 20}}) {
    square->vertices.push_back({corner, {0, 1, 0}, {0, 0}});
  }
  square->indices = {0, 2, 1, 0, 3, 2};
  // Has to follow the vertices, since the bounds are worked out from them.
  square->compute_bounds();
  for (const Case& c : cases) {
    // A fresh world for each case holds just this one renderer, so the single item in the list is
    // the one under test.
    World w;
    GameObject& o = w->create_object(c.name);
    o.transform().set_position({0, 0, c.z});
    auto& r = o.add_component<Renderer>();
    r.mesh = MeshKind::Custom;
    r.custom_mesh = square;
    // The same mesh can serve as both versions, because only the item's far flag is checked.
    r.far_mesh = square;
    CullOptions o2 = options;
    // Overrides the distance: the last case, at only 60 m, still takes the lighter mesh.
    o2.all_far = c.all_far;
    o2.far_mesh_beyond = 120;
    DrawList list;
    list.build(w->find_objects_of_type<Renderer>(), view(), o2);
    ASSERT_EQ(list.singles().size(), 1u) << c.name;
    EXPECT_EQ(list.singles()[0].far, c.far) << c.name;
  }
}

}  // namespace
}  // namespace pitlane::app
