// Coin sparkle: glints on the coins the player sees, placed by the seed alone, twinkling in
// unscaled time where the game's time stands still, and on every coin a rewarded video sends
// flying to the counter.

#include "content/coin_sparkle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "flow/scene_names.h"
#include "menus/car_selection.h"
#include "platform/engine/runtime.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "play_kit.h"
#include "support/case_name.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// Ten seconds of one glint, sampled every 20 ms.
std::vector<CoinSparkle::Glint> track(unsigned seed, int index) {
  // The samples run from 0 to 9.98 s (499 * 0.02). glint_at is called on the class with the time
  // passed in, so no world or frame loop is needed here.
  std::vector<CoinSparkle::Glint> out;
  out.reserve(500);
  for (int k = 0; k < 500; ++k) out.push_back(CoinSparkle::glint_at(seed, index, 3, k * 0.02));
  return out;
}

// Floats are compared exactly, because the same seed must repeat the same sum and not merely come
// close. The loop runs to the length of a, so b must be at least as long; two tracks both hold 500
// samples.
bool same(const std::vector<CoinSparkle::Glint>& a, const std::vector<CoinSparkle::Glint>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].offset != b[i].offset || a[i].size != b[i].size || a[i].alpha != b[i].alpha) return false;
  }
  return true;
}

// Works on the bare glint function: each track is computed twice to show that nothing but its
// arguments counts, then walked sample by sample for its limits, its lit time and its changes of
// place.
TEST(CoinSparkle, AGlintDependsOnlyOnTheSeedTwinklesAndStaysOnTheCoin) {
  for (const unsigned seed : {1u, 2u, 37u, 4000000000u}) {
    for (int index = 0; index < 3; ++index) {
      const std::vector<CoinSparkle::Glint> glints = track(seed, index);
      EXPECT_TRUE(same(glints, track(seed, index))) << "seed " << seed << " glint " << index;
      int shown = 0;
      int places = 0;
      // A place no glint can have, as offsets stay within 1 of the centre. The first sample
      // therefore counts as a place, and the 4 asked for below mean at least three moves.
      Vec2 last{9, 9};
      for (const CoinSparkle::Glint& g : glints) {
        EXPECT_GE(g.alpha, 0.0f);
        EXPECT_LE(g.alpha, 1.0f);
        // Offset and size are measured in coin radii, so the glint's far edge is its distance from
        // the centre plus its size. The small allowance is for float rounding.
        EXPECT_LE(std::hypot(g.offset.x, g.offset.y) + g.size, 1.0f + 1e-4f) << "inside the coin";
        if (g.alpha > 0.01f) ++shown;
        if (g.offset != last) ++places;
        last = g.offset;
      }
      // It flashes for a little under half of its beat, and each flash lands somewhere new.
      EXPECT_GT(shown, 150) << "seed " << seed;
      // Together with the line above this bounds the lit share: more than 150 and fewer than 300
      // of 500 samples, that is between 30 and 60 percent of the time.
      EXPECT_LT(shown, 300) << "seed " << seed;
      EXPECT_GE(places, 4) << "seed " << seed;
    }
  }
  // The three glints of a coin take turns: one of them is nearly always lit.
  for (const unsigned seed : {1u, 2u, 37u}) {
    const std::vector<CoinSparkle::Glint> glints[3] = {track(seed, 0), track(seed, 1), track(seed, 2)};
    int lit = 0;
    // A moment counts as lit when at least one of the three glints is clearly visible, above 0.2
    // rather than the 0.01 used for a single glint. Over 400 of 500 samples means lit more than 80
    // percent of the time.
    for (std::size_t k = 0; k < glints[0].size(); ++k) {
      lit += glints[0][k].alpha > 0.2f || glints[1][k].alpha > 0.2f || glints[2][k].alpha > 0.2f ? 1 : 0;
    }
    EXPECT_GT(lit, 400) << "seed " << seed << ": lit " << lit << " of 500";
  }
  EXPECT_FALSE(same(track(1, 0), track(2, 0))) << "another seed, another sparkle";
  EXPECT_FALSE(same(track(1, 0), track(1, 1))) << "the glints of a coin differ";
}

// A coin picture on a canvas, sparkling.
struct CoinOnScreen {
  // The scene function captures the constructor's parameters by reference, so the scene has to be
  // loaded before the constructor returns. Seed and clock choice are set while the scene is built,
  // ahead of the first frame, and that frame is run so that the glints can be read straight away.
  explicit CoinOnScreen(World& world, unsigned seed, bool unscaled) {
    world.scene("Coin", [&](Runtime& rt) {
      GameObject& canvas = rt.create_object("Canvas");
      canvas.add_component<Canvas>();
      GameObject& coin = rt.create_object("Coin", &canvas.transform());
      auto& rect = coin.add_component<RectTransform>();
      rect.size = {64, 64};
      coin.add_component<Image>();
      sparkle = &coin.add_component<CoinSparkle>();
      sparkle->seed = seed;
      sparkle->unscaled_time = unscaled;
    });
    world.load("Coin");
    world.frame();
  }
  // Where every glint is drawn now (hidden ones as empty rects).
  [[nodiscard]] std::vector<Rect> glints() const {
    std::vector<Rect> out;
    for (const Ref<GameObject>& g : sparkle->glint_objects()) {
      // An empty Ref counts as hidden. Hidden glints still take their slot in the list, so two
      // frames can be compared glint by glint.
      const bool shown = g && g->get_component<Image>()->enabled();
      out.push_back(shown ? g->get_component<RectTransform>()->screen_rect() : Rect{});
    }
    return out;
  }
  // Borrowed from the scene's coin object, so the World passed in must outlive this struct.
  CoinSparkle* sparkle = nullptr;
};

// One pairing of clock and time scale. The sparkle stands still in just one of the cases below:
// scaled time with a scale of 0.
struct ClockCase {
  const char* name;
  bool unscaled;
  float time_scale;
  bool twinkles;
};

class SparkleClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SparkleClock, FollowsTheTimeItIsToldTo) {
  World world;
  const CoinOnScreen coin(world, 5, GetParam().unscaled);
  ASSERT_EQ(coin.sparkle->glint_objects().size(), 3u);
  world->set_time_scale(GetParam().time_scale);
  // Read after the time scale is set, so the difference taken below covers only the 120 frames
  // that follow.
  const double clock = coin.sparkle->clock();
  std::vector<std::vector<Rect>> seen;
  for (int i = 0; i < 120; ++i) {
    world.frame();
    seen.push_back(coin.glints());
  }
  bool changed = false;
  // Comparing with the first frame is enough: if the sparkle stands still all frames equal it, and
  // a single different frame proves a twinkle.
  for (const auto& frame : seen) changed = changed || frame != seen.front();
  EXPECT_EQ(changed, GetParam().twinkles);
  // 120 frames at 60 a second move a running clock by 2 s; a stopped one must not move at all.
  EXPECT_NEAR(coin.sparkle->clock() - clock, GetParam().twinkles ? 2.0 : 0.0, 1e-3);
  // Whatever shows lies on the coin.
  const Rect face = coin.sparkle->game_object().get_component<RectTransform>()->screen_rect();
  for (const auto& frame : seen) {
    for (const Rect& r : frame) {
      // A width of 0 is the empty rect of a hidden glint. It sits at the origin and would fail the
      // bounds check for no reason.
      if (r.width == 0) continue;
      EXPECT_GE(r.x, face.x - 1e-3f);
      EXPECT_LE(r.x_max(), face.x_max() + 1e-3f);
      EXPECT_GE(r.y, face.y - 1e-3f);
      EXPECT_LE(r.y_max(), face.y_max() + 1e-3f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Time, SparkleClock,
                         ::testing::Values(ClockCase{"UnscaledWhileTimeStandsStill", true, 0, true},
                                           ClockCase{"UnscaledAtFullSpeed", true, 1, true},
                                           ClockCase{"ScaledWhileTimeStandsStill", false, 0, false},
                                           ClockCase{"ScaledAtFullSpeed", false, 1, true}),
                         testing::CaseName{});

TEST(CoinSparkle, TwoRunsWithOneSeedLookTheSame) {
  // Each run builds its own World, so nothing carries over from one to the next. The rects of 90
  // frames are joined in order, which makes a glint that shows one frame late count as a
  // difference too.
  auto run = [](unsigned seed) {
    World world;
    const CoinOnScreen coin(world, seed, true);
    std::vector<Rect> all;
    for (int i = 0; i < 90; ++i) {
      world.frame();
      for (const Rect& r : coin.glints()) all.push_back(r);
    }
    return all;
  };
  EXPECT_EQ(run(9), run(9));
  EXPECT_NE(run(9), run(10));
}

// The coin pictures of the menus and the end panel sparkle.
struct PlaceCase {
  const char* name;
  const char* scene;
  const char* coin;
};

class SparklingCoins : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SparklingCoins, TheCoinPictureTwinkles) {
  World world;
  content::register_scenes(world.rt());
  // An opener that does nothing keeps a scene's request for a web page from leaving the test.
  world->app().set_url_opener([](const std::string&) {});
  world.load(GetParam().scene);
  world.run_frames(2);
  GameObject* coin = world->find(GetParam().coin);
  ASSERT_NE(coin, nullptr);
  const auto* sparkle = coin->get_component<CoinSparkle>();
  ASSERT_NE(sparkle, nullptr);
  ASSERT_FALSE(sparkle->glint_objects().empty());
  for (const Ref<GameObject>& g : sparkle->glint_objects()) {
    ASSERT_TRUE(g);
    EXPECT_EQ(g->transform().parent(), &coin->transform()) << "drawn over the coin, moving with it";
    EXPECT_FALSE(g->get_component<Image>()->raycast_target) << "never takes a click";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SparklingCoins,
                         ::testing::Values(PlaceCase{"MainMenu", scenes::kMainMenu, "CoinIcon"},
                                           PlaceCase{"CarShop", scenes::kCarShop, "CoinIcon"}),
                         testing::CaseName{});

TEST(CoinSparkle, TheLevelCompletePanelsCoinTwinklesWhileTimeStandsStill) {
  World world;
  play_level(world, 1, 1, 1);
  // The coin is looked up while its panel is still hidden, hence find_any rather than find.
  GameObject* coin = world->find_any("RewardCoin");
  ASSERT_NE(coin, nullptr);
  auto* sparkle = coin->get_component<CoinSparkle>();
  ASSERT_NE(sparkle, nullptr);
  EXPECT_TRUE(sparkle->unscaled_time);
  // The panel is laid out hidden; shown, with the game's time stopped, it twinkles.
  coin->transform().parent()->game_object().set_active(true);
  world->set_time_scale(0);
  world.frame();
  // Read once the panel is shown and time is stopped, so the second measured next can only come
  // from unscaled time.
  const double clock = sparkle->clock();
  world.run_seconds(1.0);
  EXPECT_NEAR(sparkle->clock() - clock, 1.0, 1e-3);
}

TEST(CoinSparkle, EveryCoinARewardedVideoSendsFlyingGlintsOnItsWay) {
  World world;
  content::register_scenes(world.rt());
  world.load(scenes::kCarShop);
  world.run_frames(2);
  auto* shop = world->find_object_of_type<CarSelection>();
  ASSERT_NE(shop, nullptr);
  GameObject* layer = world->find("parent");
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->get_component<CoinSparkle>(), nullptr);
  // Counts glints by object name over the whole world, not just under the layer, so one left
  // behind anywhere would show up at the end.
  auto glints = [&] {
    int n = 0;
    for (const GameObject* o : world->all_objects()) n += o->name() == "Glint" ? 1 : 0;
    return n;
  };
  // The shop has sparkling coins of its own, so the final check compares with this number and not
  // with zero.
  const int before = glints();
  // Calling the completion handler directly sets the coins flying without a video being played.
  shop->CompleteMethod(true, "House");
  world.run_frames(3);
  const std::vector<Transform*>& coins = layer->transform().children();
  ASSERT_EQ(coins.size(), 50u) << "the coins are in the air";
  std::vector<unsigned> seeds;
  for (Transform* c : coins) {
    const auto* sparkle = c->game_object().get_component<CoinSparkle>();
    ASSERT_NE(sparkle, nullptr);
    // A flying coin carries one glint, where the coin pictures standing still have three.
    ASSERT_EQ(sparkle->glint_objects().size(), 1u);
    EXPECT_EQ(sparkle->glint_objects().front()->transform().parent(), c);
    seeds.push_back(sparkle->seed);
  }
  EXPECT_EQ(seeds.size(), coins.size());
  // Their glints fly with them, over each coin wherever it is, and the coins flash each on
  // their own beat, not all at once.
  for (int frame = 0; frame < 40; ++frame) {
    world.frame();
    int lit = 0;
    for (Transform* c : layer->transform().children()) {
      const Rect coin = c->game_object().get_component<RectTransform>()->screen_rect();
      const GameObject& glint = *c->game_object().get_component<CoinSparkle>()->glint_objects().front();
      if (!glint.get_component<Image>()->enabled()) continue;
      ++lit;
      const Vec2 at = glint.get_component<RectTransform>()->screen_rect().center();
      EXPECT_TRUE(coin.contains(at)) << "glint at " << at.x << ", " << at.y << " off its coin at " << coin.x << ", "
                                     << coin.y;
    }
    // With one glint a coin, lit is the number of coins flashing out of 50. Keeping it from 9 to
    // 41 rules out both a dark swarm and one that flashes in step.
    EXPECT_GT(lit, 8) << "frame " << frame;
    EXPECT_LT(lit, 42) << "frame " << frame;
  }
  // unique only drops equal neighbours, so the seeds are sorted first. It returns the end of the
  // list just when no seed occurs twice.
  std::sort(seeds.begin(), seeds.end());
  EXPECT_EQ(std::unique(seeds.begin(), seeds.end()), seeds.end()) << "each coin glints its own way";
  // Landed coins take their glints with them.
  world.run_seconds(1.5);
  EXPECT_TRUE(layer->transform().children().empty());
  EXPECT_EQ(glints(), before);
}

}  // namespace
}  // namespace pitlane
