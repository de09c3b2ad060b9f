#include "app/desktop/shadow_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

using testing::World;

constexpr int kSize = 1280;
constexpr float kMargin = 13;
const Vec3 kSun{0.3f, -0.8f, 0.5f};

ShadowView chase(Vec3 eye, float heading = 0) {
  ShadowView v;
  v.eye = eye;
  v.rotation = Quat::euler(12, heading, 0);
  return v;
}

ShadowFit needed_for(const ShadowView& v) { return fit_shadow(v, kSun, 45, 1024); }

// A small scene around the origin: a few trees (kept), and what a test adds.
class ShadowCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) tree({static_cast<float>(i) * 7 - 20, 2, 12});
  }

  Renderer& tree(Vec3 at) {
    GameObject& o = world_->create_object("Tree");
    o.transform().set_position(at);
    Renderer& r = o.add_component<Renderer>();
    r.mesh = MeshKind::Cylinder;
    r.size = {1, 4, 1};
    return r;
  }

  // One frame of the cache, as the painter asks it.
  bool frame(const ShadowView& v, Vec3 sun = kSun, float margin = kMargin, int size = kSize) {
    ++frame_;
    return cache_.update(needed_for(v), sun, margin, size, world_->find_objects_of_type<Renderer>(), frame_, serial_);
  }
  // A frame whose redraw, when it asks for one, the device carries out.
  bool drawn_frame(const ShadowView& v) {
    const bool redraw = frame(v);
    if (redraw) cache_.kept_drawn(++serial_);
    return redraw;
  }
  bool is_moving(const Renderer& r) const {
    const auto& m = cache_.moving();
    return std::find(m.begin(), m.end(), &r) != m.end();
  }
  bool is_kept(const Renderer& r) const {
    const auto& k = cache_.kept();
    return std::find(k.begin(), k.end(), &r) != k.end();
  }

  World world_;
  ShadowCache cache_;
  std::int64_t frame_ = 100;
  std::uint64_t serial_ = 1;
};

// The car drives on and turns a little, frame by frame: the map is drawn once and then only when
// the view's sphere has left it; while it is kept, it holds every corner of the view's near
// part, and each new place is whole texels from the last, so kept shadows do not jump.
TEST_F(ShadowCacheTest, TheMapIsKeptWhileTheViewStaysInsideItsMargin) {
  ASSERT_TRUE(drawn_frame(chase({0, 3.5f, -8})));
  const ShadowFit first = cache_.fit();
  const Vec3 fixed_point{3.3f, 0.0f, 17.7f};
  auto texel_fraction = [&](const ShadowFit& fit) {
    const Vec3 t = fit.texture_matrix.transform_point(fixed_point);
    return Vec2{t.x * kSize - std::floor(t.x * kSize), t.y * kSize - std::floor(t.y * kSize)};
  };
  const Vec2 start = texel_fraction(first);
  int redraws = 0;
  float first_redraw_at = -1;
  for (int step = 1; step <= 200; ++step) {
    const float s = static_cast<float>(step) * 0.5f;  // half a metre a frame: 30 m/s at 60 fps
    const ShadowView v = chase({0.2f * s, 3.5f, -8 + s}, 0.05f * s);
    const bool redraw = drawn_frame(v);
    if (redraw) {
      ++redraws;
      if (first_redraw_at < 0) first_redraw_at = s;
    }
    const ShadowFit& fit = cache_.fit();
    for (const Vec3& corner : near_part_corners(v, 45)) {
      const Vec3 p = fit.view_projection.transform_point(corner);
      EXPECT_LE(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 1.0f) << "step " << step;
    }
    const Vec2 now = texel_fraction(fit);
    EXPECT_NEAR(std::remainder(now.x - start.x, 1.0f), 0.0f, 0.02f) << "step " << step;
    EXPECT_NEAR(std::remainder(now.y - start.y, 1.0f), 0.0f, 0.02f) << "step " << step;
  }
  // 100 m driven with 13 m of room: a new map every 13 to 26 m, not every frame.
  EXPECT_GE(first_redraw_at, kMargin * 0.5f) << "the first view's map was left too soon";
  EXPECT_GE(redraws, 3);
  EXPECT_LE(redraws, 10);
  EXPECT_EQ(cache_.redraws(), static_cast<std::uint64_t>(redraws) + 1);
}

// Whatever the map was drawn for no longer holds: the next frame draws it again.
TEST_F(ShadowCacheTest, ANewSunSizeMarginOrLostMapDrawsAgain) {
  struct Case {
    const char* name;
    std::function<bool(const ShadowView&)> next;
  };
  const Case cases[] = {
      {"the sun moved",
       [this](const ShadowView& v) {
         return frame(v, {0.3f, -0.7f, 0.5f});
       }},
      {"the map's size changed", [this](const ShadowView& v) { return frame(v, kSun, kMargin, 640); }},
      {"the margin changed", [this](const ShadowView& v) { return frame(v, kSun, 9); }},
      {"the device drew another map",
       [this](const ShadowView& v) {
         ++serial_;
         return frame(v);
       }},
      {"the painter could not draw it",
       [this](const ShadowView& v) {
         cache_.invalidate();
         return frame(v);
       }},
  };
  for (const Case& c : cases) {
    ShadowCache fresh;
    cache_ = fresh;
    const ShadowView v = chase({0, 3.5f, -8});
    ASSERT_TRUE(drawn_frame(v)) << c.name;
    ASSERT_FALSE(drawn_frame(v)) << c.name << ": the same view keeps the map";
    EXPECT_TRUE(c.next(v)) << c.name;
  }
}

// A kept caster that moves, appears or goes is no longer what the map holds. One that moved is
// drawn every frame until it has stood still for a while, and then kept again.
TEST_F(ShadowCacheTest, AKeptCasterThatChangesDrawsTheMapAgain) {
  const ShadowView v = chase({0, 3.5f, -8});
  Renderer& gate = tree({2, 2, 20});
  ASSERT_TRUE(drawn_frame(v));
  ASSERT_FALSE(drawn_frame(v));
  EXPECT_TRUE(is_kept(gate));

  gate.transform().set_position({2, 2.5f, 20});  // a barrier lifted once
  EXPECT_TRUE(drawn_frame(v)) << "the map still shows it where it was";
  EXPECT_TRUE(is_moving(gate));
  EXPECT_FALSE(is_kept(gate));
  int redraws = 0;
  for (std::int64_t i = 0; i < ShadowCache::kSettleFrames + 5; ++i) redraws += drawn_frame(v) ? 1 : 0;
  EXPECT_EQ(redraws, 1) << "kept again once, after it settled";
  EXPECT_TRUE(is_kept(gate));

  Renderer& sign = tree({-3, 2, 25});
  EXPECT_TRUE(drawn_frame(v)) << "a new caster";
  EXPECT_TRUE(is_kept(sign));
  ASSERT_FALSE(drawn_frame(v));
  sign.set_enabled(false);
  EXPECT_TRUE(drawn_frame(v)) << "a hidden caster";
  ASSERT_FALSE(drawn_frame(v));
  world_->destroy_immediate(gate.game_object());
  EXPECT_TRUE(drawn_frame(v)) << "a caster gone";
  EXPECT_FALSE(drawn_frame(v));
}

// Cars move all the time and bodies the physics moves may fall at any moment: drawn every frame,
// so the map is not drawn again for them; a body that has come to rest is kept.
TEST_F(ShadowCacheTest, CarsAndBodiesAreDrawnEveryFrameAndTheMapStays) {
  GameObject& car = world_->create_object("Car");
  car.set_tag("Car");
  car.transform().set_position({0, 0.5f, 5});
  GameObject& body = world_->create_object("Body", &car.transform());
  Renderer& paint = body.add_component<Renderer>();
  GameObject& rock = world_->create_object("Rock");
  rock.transform().set_position({6, 8, 15});
  rock.add_component<Rigidbody>();
  Renderer& stone = rock.add_component<Renderer>();
  stone.mesh = MeshKind::Sphere;

  const ShadowView v = chase({0, 3.5f, -8});
  ASSERT_TRUE(drawn_frame(v));
  int redraws = 0;
  for (int i = 1; i <= 20; ++i) {
    car.transform().set_position({0, 0.5f, 5 + 0.3f * static_cast<float>(i)});
    rock.transform().set_position({6, 8 - 0.3f * static_cast<float>(i), 15});
    redraws += drawn_frame(v) ? 1 : 0;
    EXPECT_TRUE(is_moving(paint)) << i;
    EXPECT_TRUE(is_moving(stone)) << i;
  }
  EXPECT_EQ(redraws, 0);
  for (std::int64_t i = 0; i <= ShadowCache::kSettleFrames; ++i) redraws += drawn_frame(v) ? 1 : 0;
  EXPECT_TRUE(is_kept(stone)) << "the rock came to rest";
  EXPECT_TRUE(is_moving(paint)) << "a car is never kept";
  EXPECT_EQ(redraws, 1);
}

TEST(ShadowPatches, ACastersRectHoldsAllItCanDarken) {
  const ShadowFit fit = fit_shadow_sphere({10, 0, 10}, 60, kSun, kSize);
  const Bounds b{{14, 1, 9}, 2.5f};
  TexelRect r;
  ASSERT_TRUE(texel_rect(fit, kSize, b, r));
  // Every point of the sphere lands in the rect.
  for (int i = 0; i < 64; ++i) {
    const float a = static_cast<float>(i) * 0.7f;
    const float e = static_cast<float>(i % 8) * 0.4f - 1.4f;
    const Vec3 p = b.centre + Vec3{std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)} * b.radius;
    const Vec3 t = fit.texture_matrix.transform_point(p);
    EXPECT_GE(t.x * kSize, static_cast<float>(r.x));
    EXPECT_LE(t.x * kSize, static_cast<float>(r.x + r.w));
    EXPECT_GE(t.y * kSize, static_cast<float>(r.y));
    EXPECT_LE(t.y * kSize, static_cast<float>(r.y + r.h));
  }
  // Not much more: a 5 m thing on a map of about 0.1 m texels.
  EXPECT_LE(r.w, static_cast<int>(2 * b.radius / fit.texel) + 4);
  EXPECT_FALSE(texel_rect(fit, kSize, {{500, 0, 500}, 3}, r)) << "far off the map";
  // Half off the edge: clipped to the map.
  const Vec3 at_edge = fit.centre + light_axes(kSun).x * fit.radius;
  ASSERT_TRUE(texel_rect(fit, kSize, {at_edge, 3}, r));
  EXPECT_EQ(r.x + r.w, kSize);
}

TEST(ShadowPatches, OverlappingRectsShareAPatchAndPatchesDoNotOverlapInTheKeep) {
  const std::vector<TexelRect> rects = {
      {100, 100, 40, 30}, {120, 110, 40, 40}, {150, 140, 10, 10},  // one car's parts
      {600, 600, 20, 20},                                          // a rock
      {900, 50, 64, 64},                                           // a wheel set
  };
  std::vector<ShadowPatch> patches;
  ASSERT_TRUE(pack_patches(rects, 512, patches));
  ASSERT_EQ(patches.size(), 3u);
  for (const TexelRect& r : rects) {
    const bool inside = std::any_of(patches.begin(), patches.end(), [&](const ShadowPatch& p) {
      return r.x >= p.x && r.y >= p.y && r.x + r.w <= p.x + p.w && r.y + r.h <= p.y + p.h;
    });
    EXPECT_TRUE(inside) << r.x << "," << r.y;
  }
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const ShadowPatch& a = patches[i];
    EXPECT_LE(a.kept_x + a.w, 512);
    EXPECT_LE(a.kept_y + a.h, 512);
    for (std::size_t j = i + 1; j < patches.size(); ++j) {
      const ShadowPatch& b = patches[j];
      const bool apart = a.kept_x + a.w <= b.kept_x || b.kept_x + b.w <= a.kept_x || a.kept_y + a.h <= b.kept_y ||
                         b.kept_y + b.h <= a.kept_y;
      EXPECT_TRUE(apart) << i << " and " << j << " share texels of the keep";
    }
  }
  // More than the keep holds: the caller draws the whole map instead.
  std::vector<TexelRect> many;
  for (int i = 0; i < 40; ++i) many.push_back({i * 31 % 1200, i * 57 % 1200, 100, 100});
  EXPECT_FALSE(pack_patches(many, 512, patches));
  EXPECT_FALSE(pack_patches({{0, 0, 600, 10}}, 512, patches)) << "wider than the keep";
}

}  // namespace
}  // namespace pitlane::app
