/*
 * Runs the car shop in a small hand-built scene and checks browsing, buying, adverts and the coins
 * a rewarded video pays. Loading the car-shop scene calls build_shop(), so a test first writes the
 * store, cars and amount and then calls open_shop(); the shop reads its balance on entry and works
 * from its own copy. Results are read back from the store, from objects found by name and from the
 * log. Reward coins credit the balance as they land, so those tests have to run simulated time
 * before they look.
 */
#include "menus/car_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/ads_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/random.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "scenes/scene_names.h"
#include "state/keys.h"
#include "support/world.h"

namespace pitlane {
namespace {

// Shortens both kinds of advert to one second, so a test can wait for a video to finish by itself.
Settings quick_adverts() {
  Settings s;
  s.set("ads.rewarded_seconds", "1");
  s.set("ads.interstitial_seconds", "1");
  return s;
}

std::string n(const char* prefix, int i) { return prefix + std::to_string(i); }

constexpr Vec3 kShopAt{640, 360, 0};
constexpr Vec3 kCounterAt{1200, 680, 0};

class CarSelectionTest : public ::testing::Test {
 protected:
  CarSelectionTest() : world(quick_adverts()) {}

  void SetUp() override {
    // The builder runs when the scene loads, not here, so it sees the values of cars and amount
    // that the test has set by then.
    world.scene(scenes::kCarShop, [this](Runtime& rt) { build_shop(rt); });
    world.scene(scenes::kLevelSelection, [](Runtime& rt) { rt.create_object("Levels"); });
    world.scene(scenes::kMainMenu, [](Runtime& rt) { rt.create_object("Menu"); });
  }

  void build_shop(Runtime& rt) {
    GameObject& canvas = rt.create_object("Canvas");
    GameObject& shop_object = rt.create_object("CarSelection", &canvas.transform());
    shop_object.transform().set_position(kShopAt);
    auto& shop = shop_object.add_component<CarSelection>();
    for (int car = 1; car <= cars; ++car) {
      shop.CarsImages.emplace_back(rt.create_object(n("CarImage", car), &canvas.transform()));
      shop.Cars.emplace_back(rt.create_object(n("Car", car)));
      shop.LockSprite.emplace_back(rt.create_object(n("Lock", car), &canvas.transform()));
      // Prices are 0, 250, 500 and so on: Price[car - 1] = 250 * (car - 1), with the first car
      // free.
      shop.Price.push_back(car == 1 ? 0 : 250 * (car - 1));
    }
    shop.LessCoinSprite = rt.create_object("LessCoin", &canvas.transform());
    shop.RewardedCoinsButton = rt.create_object("EarnCoins", &canvas.transform());
    shop.amount = amount;
    GameObject& coin = rt.create_object("Coin", &canvas.transform());
    coin.add_component<RectTransform>().size = {40, 40};
    coin.add_component<Image>().color = Color{1, 0.8f, 0, 1};
    // The template stays inactive; the coins that fly are clones of it named "Coin(Clone)".
    coin.set_active(false);
    shop.rewardprefab = coin;
    GameObject& flying = rt.create_object("CoinParent", &canvas.transform());
    shop.parent = flying;
    GameObject& counter = rt.create_object("CoinCounter", &canvas.transform());
    counter.transform().set_position(kCounterAt);
    shop.destination = counter;
    auto& sound = rt.create_object("CoinSound").add_component<AudioSource>();
    sound.clip = AudioClip::tone("coin", 1200.0f, 0.3f);
    shop.CoinsSound = sound;
  }

  void open_shop() {
    world.load(scenes::kCarShop);
    world.frame();
  }
  CarSelection& shop() { return *world->find("CarSelection")->get_component<CarSelection>(); }
  int coins() { return world.store().get_int(keys::kCoins); }
  // 1-based number of the car shown, 0 when none, -1 when more than one (or picture and
  // display object disagree).
  int shown_car() {
    int shown = 0;
    for (int car = 1; car <= cars; ++car) {
      const bool picture = world->find_any(n("CarImage", car))->active_self();
      const bool display = world->find_any(n("Car", car))->active_self();
      if (picture != display) return -1;
      // Once two cars are seen the result stays -1, because shown is then no longer 0: cars 1 and
      // 2 give 1, then -1, and a third keeps -1.
      if (picture) shown = shown == 0 ? car : -1;
    }
    return shown;
  }
  bool lock_exists(int car) { return world->find_any(n("Lock", car)) != nullptr; }
  std::vector<GameObject*> flying_coins() {
    std::vector<GameObject*> out;
    for (GameObject* o : world->all_objects()) {
      // A destroyed coin can stay listed until its destruction is carried out, so pending ones are
      // not counted.
      if (o->name() == "Coin(Clone)" && !o->is_destroy_pending()) out.push_back(o);
    }
    return out;
  }
  // Consent is separate from initializing, since the earn button shows without it but EarnCoins()
  // then does nothing.
  void ready_adverts(bool consent) {
    AdsManager& ads = AdsManager::instance();
    ads.initialize();
    if (consent) ads.set_user_consent(true);
  }

  testing::World world;
  int cars = 3;
  std::int32_t amount = 10;
};

TEST_F(CarSelectionTest, EntryShowsCarOneAndRemovesTheLocksOfBoughtCars) {
  world.store().set_int(keys::purchased_truck(1), 1);  // car 2 bought
  world.store().set_int(keys::purchased_truck(2), 2);  // not exactly 1: still locked
  world.store().set_int(keys::kCoins, 730);
  open_shop();
  EXPECT_EQ(shown_car(), 1);
  EXPECT_EQ(shop().car_index(), 0);
  EXPECT_EQ(shop().coins(), 730);
  EXPECT_TRUE(lock_exists(1));
  EXPECT_FALSE(lock_exists(2));
  EXPECT_TRUE(lock_exists(3));
  EXPECT_FALSE(world->find_any("LessCoin")->active_self());
}

TEST_F(CarSelectionTest, EntryClearsOnlyTheFirstFourChoiceKeys) {
  // Six cars, because a shop of three could not show that keys 5 and 6 are left alone on entry yet
  // written by a choice.
  cars = 6;
  for (int car = 1; car <= 6; ++car) world.store().set_int(keys::car_number(car), 1);
  open_shop();
  for (int car = 1; car <= 4; ++car) EXPECT_EQ(world.store().get_int(keys::car_number(car)), 0) << car;
  EXPECT_EQ(world.store().get_int(keys::car_number(5)), 1);
  EXPECT_EQ(world.store().get_int(keys::car_number(6)), 1);

  shop().btnNext(2);
  for (int car = 1; car <= 6; ++car) {
    EXPECT_EQ(world.store().get_int(keys::car_number(car)), car == 2 ? 1 : 0) << car;
  }
}

TEST_F(CarSelectionTest, ChoosingACarWritesTheKeysAndOpensLevelSelection) {
  open_shop();
  shop().btnNext(2);
  for (int car = 1; car <= cars; ++car) {
    EXPECT_EQ(world.store().get_int(keys::car_number(car)), car == 2 ? 1 : 0) << car;
  }
  // Entry clears keys 1 to 4 and the choice writes one key per car, here 1 to 3, so key 5 is the
  // first that neither touches.
  EXPECT_FALSE(world.store().has_key(keys::car_number(5)));
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), scenes::kLevelSelection);
}

TEST_F(CarSelectionTest, NextOnTheLastCarHidesEveryCarAndKeepsTheIndex) {
  open_shop();
  shop().btn_NextCar();
  EXPECT_EQ(shown_car(), 2);
  shop().btn_NextCar();
  EXPECT_EQ(shown_car(), 3);
  shop().btn_NextCar();
  // The index stays at 2 although no car is shown, so going back leads to car 2 (index 1) and not
  // to car 3.
  EXPECT_EQ(shown_car(), 0);
  EXPECT_EQ(shop().car_index(), 2);
  shop().btn_PreviousCar();
  EXPECT_EQ(shown_car(), 2);
  EXPECT_EQ(shop().car_index(), 1);
}

TEST_F(CarSelectionTest, PreviousOnTheFirstCarHidesEveryCarAndStaysAtZero) {
  open_shop();
  shop().btn_PreviousCar();
  EXPECT_EQ(shown_car(), 0);
  EXPECT_EQ(shop().car_index(), 0);
  // From index 0 with nothing shown, next goes on to index 1, so car 1 is passed over.
  shop().btn_NextCar();
  EXPECT_EQ(shown_car(), 2);
  EXPECT_EQ(shop().car_index(), 1);
}

struct PurchaseCase {
  const char* name;
  std::int32_t balance;
  int car;
  bool bought;
};

class PurchaseTest : public CarSelectionTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(PurchaseTest, BuysOnlyWithAtLeastThePrice) {
  const PurchaseCase c = GetParam();
  world.store().set_int(keys::kCoins, c.balance);
  open_shop();
  const std::int32_t price = shop().Price.at(static_cast<std::size_t>(c.car - 1));
  shop().PurchaseCar(c.car);
  world.frame();
  // Purchase keys count from 0: car 2 is kept under purchased_truck(1).
  const std::string key = keys::purchased_truck(c.car - 1);
  if (c.bought) {
    EXPECT_EQ(coins(), c.balance - price);
    EXPECT_EQ(shop().coins(), c.balance - price);
    EXPECT_EQ(world.store().get_int(key), 1);
    EXPECT_FALSE(lock_exists(c.car));
    EXPECT_FALSE(world->find_any("LessCoin")->active_self());
  } else {
    EXPECT_EQ(coins(), c.balance);
    EXPECT_FALSE(world.store().has_key(key));
    EXPECT_TRUE(lock_exists(c.car));
    EXPECT_TRUE(world->find_any("LessCoin")->active_self());
    world.run_seconds(1.0);
    EXPECT_FALSE(world->find_any("LessCoin")->active_self());
  }
}

INSTANTIATE_TEST_SUITE_P(Balances, PurchaseTest,
                         ::testing::Values(PurchaseCase{"ExactlyThePrice", 250, 2, true},
                                           PurchaseCase{"OneCoinShort", 249, 2, false},
                                           PurchaseCase{"More", 900, 3, true}, PurchaseCase{"NoCoins", 0, 3, false},
                                           PurchaseCase{"FreeCarWithNothing", 0, 1, true}),
                         [](const ::testing::TestParamInfo<PurchaseCase>& p) { return std::string(p.param.name); });

TEST_F(CarSelectionTest, TwoFailedPurchasesHideTheMessageOneSecondAfterTheFirst) {
  open_shop();
  shop().PurchaseCar(3);
  world.run_seconds(0.5);
  shop().PurchaseCar(3);
  // The calls come at 0 s and 0.5 s. At 0.95 s the message still shows, at 1.05 s the first
  // routine has hidden it, and at 1.35 s it is still hidden although the second call's own second
  // lasts until 1.5 s.
  world.run_seconds(0.45);
  EXPECT_TRUE(world->find_any("LessCoin")->active_self());
  world.run_seconds(0.1);
  EXPECT_FALSE(world->find_any("LessCoin")->active_self()) << "the first routine hides it";
  world.run_seconds(0.3);
  EXPECT_FALSE(world->find_any("LessCoin")->active_self());
}

TEST_F(CarSelectionTest, UnknownCarNumberBuysNothing) {
  world.store().set_int(keys::kCoins, 10000);
  open_shop();
  // 0 and 4 lie just outside the three cars, and INT32_MIN is the number for which car - 1 would
  // overflow, so the range has to be settled before subtracting.
  for (const int car : {0, -3, 4, INT32_MIN}) {
    shop().PurchaseCar(car);
    EXPECT_TRUE(world.log().contains("CarSelection: car " + std::to_string(car) + " has no price; nothing bought"));
  }
  EXPECT_EQ(coins(), 10000);
}

TEST_F(CarSelectionTest, BackOpensTheMainMenu) {
  open_shop();
  shop().btnBack();
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
}

TEST_F(CarSelectionTest, EntryShowsAnInterstitialAndATopBanner) {
  // The adverts have to be ready before the shop opens, because its entry is what shows them.
  ready_adverts(false);
  open_shop();
  AdsManager& ads = AdsManager::instance();
  EXPECT_EQ(ads.interstitial_shown_count(), 1);
  EXPECT_TRUE(ads.banner_visible());
  EXPECT_EQ(ads.banner_position(), BannerPosition::Top);
  EXPECT_EQ(ads.banner_type(), BannerType::Standard);
}

TEST_F(CarSelectionTest, EarnButtonFollowsVideoAvailabilityWhateverTheConsent) {
  open_shop();
  world.frame();
  EXPECT_FALSE(world->find_any("EarnCoins")->active_self()) << "adverts not initialized";
  ready_adverts(false);
  AdsManager::instance().close_interstitial();
  world.frame();
  EXPECT_TRUE(world->find_any("EarnCoins")->active_self());
  shop().EarnCoins();  // no consent: nothing
  world.frame();
  EXPECT_EQ(AdsManager::instance().rewarded_shown_count(), 0);
  EXPECT_TRUE(world->find_any("EarnCoins")->active_self());
}

// The shop with 40 coins, consent given and the entry interstitial closed. The balance is stored
// before open_shop() because the shop copies it on entry.
class RewardedCoinsTest : public CarSelectionTest {
 protected:
  void SetUp() override {
    CarSelectionTest::SetUp();
    world.store().set_int(keys::kCoins, 40);
    ready_adverts(true);
    open_shop();
    AdsManager::instance().close_interstitial();
    world.frame();
  }
};

TEST_F(RewardedCoinsTest, CompletedVideoPaysAmountOneCoinPerArrival) {
  shop().EarnCoins();
  AdsManager& ads = AdsManager::instance();
  ASSERT_TRUE(ads.rewarded_video_showing());
  world.frame();
  EXPECT_FALSE(world->find_any("EarnCoins")->active_self()) << "no video available while one shows";
  // The video lasts one second by the settings, so it ends by itself within the 3 s limit and
  // counts as completed.
  ASSERT_TRUE(world.run_until([&] { return !ads.rewarded_video_showing(); }, 3.0));
  EXPECT_TRUE(world.log().contains("Closed rewarded from: House -> Completed True"));
  EXPECT_EQ(ScreenWriter::instance().last_line(), "Closed rewarded from: House -> Completed True");
  EXPECT_EQ(flying_coins().size(), 10u) << "all coins start in the frame the video closed";
  for (GameObject* c : flying_coins()) EXPECT_EQ(c->transform().parent(), &world->find("CoinParent")->transform());

  // Every change of the balance is one coin; none arrives before 0.55 s or after 1.1 s.
  const double closed_at = world->time().time;
  int last = coins();
  EXPECT_EQ(last, 40);
  std::vector<double> arrivals;
  world.run_until(
      [&] {
        const int now = coins();
        EXPECT_LE(now - last, 1);
        // Adds one time per coin credited, so arrivals matches the rise of the balance: 40 to 50
        // gives ten entries.
        for (int k = last; k < now; ++k) arrivals.push_back(world->time().time - closed_at);
        last = now;
        return now >= 50 && flying_coins().empty();
      },
      3.0, 1.0f / 240.0f);
  EXPECT_EQ(coins(), 50);
  EXPECT_EQ(shop().coins(), 50);
  ASSERT_EQ(arrivals.size(), 10u);
  for (double t : arrivals) {
    // A coin flies out for 0.3 to 0.6 s and in for 0.25 to 0.5 s, so it lands after 0.55 s at the
    // earliest and 1.1 s at the latest.
    EXPECT_GE(t, 0.55 - 0.01);
    EXPECT_LE(t, 1.1 + 0.01);
  }
  EXPECT_EQ(world->find("CoinSound")->get_component<AudioSource>()->play_count(), 10);
  world.run_seconds(1.0);
  EXPECT_EQ(coins(), 50);
}

TEST_F(RewardedCoinsTest, EarlyCloseAwardsNothing) {
  shop().EarnCoins();
  world.run_seconds(0.3);
  AdsManager::instance().close_rewarded_video();
  EXPECT_TRUE(world.log().contains("Closed rewarded from: House -> Completed False"));
  EXPECT_EQ(ScreenWriter::instance().last_line(), "Closed rewarded from: House -> Completed False");
  EXPECT_TRUE(flying_coins().empty());
  world.run_seconds(2.0);
  EXPECT_EQ(coins(), 40);
  EXPECT_FALSE(world.log().contains("Closed rewarded from: House -> Completed True"));
}

TEST_F(RewardedCoinsTest, ZeroAmountAwardsNothingAndMakesNoCoins) {
  shop().amount = 0;
  shop().CompleteMethod(true, "House");
  EXPECT_TRUE(flying_coins().empty());
  world.run_seconds(2.0);
  EXPECT_EQ(coins(), 40);
}

TEST_F(RewardedCoinsTest, CoinsAreCreditedIntoTheSameBalanceAsPurchases) {
  shop().CompleteMethod(true, "House");
  shop().PurchaseCar(1);                      // free car, while coins are in flight
  world.store().set_int(keys::kCoins, 1000);  // a foreign write is overwritten by the shop's copy
  world.run_seconds(2.0);
  // 40 coins, less 0 for the free car, plus 10 reward coins; the 1000 written in between does not
  // survive.
  EXPECT_EQ(coins(), 50);
}

TEST_F(RewardedCoinsTest, RandomDrawsAreScatterXThenYThenBothDurations) {
  shop().amount = 1;
  world->random().seed(77);
  // A second generator with the same seed repeats the shop's draws, provided they are made in the
  // same order and with the same ranges; swapping two of the calls below would shift the expected
  // values.
  Random expected(77);
  const float x = expected.range(kShopAt.x - 500, kShopAt.x + 500);
  const float y = expected.range(kShopAt.y - 500, kShopAt.y + 500);
  const float out = expected.range(0.3f, 0.6f);
  const float in = expected.range(0.25f, 0.5f);

  shop().CompleteMethod(true, "House");
  ASSERT_EQ(flying_coins().size(), 1u);
  const Ref<GameObject> coin(flying_coins().front());
  EXPECT_FLOAT_EQ(coin->transform().position().x, kShopAt.x);
  EXPECT_FLOAT_EQ(coin->transform().position().y, kShopAt.y);

  // Fine frames: sample the coin as the first move ends, then wait for the arrival.
  const float dt = 1.0f / 1000.0f;
  const double t0 = world->time().time;
  ASSERT_TRUE(world.run_until([&] { return world->time().time - t0 >= out; }, 2.0, dt));
  const Vec3 at_scatter = coin->transform().position();
  // 2 * 2000 * 0.001 * 4 = 16 units, since the sample is taken a frame or so after the first move
  // ends and the coin may already be heading for the counter.
  const float reach = 2.0f * 2000.0f * dt * 4;  // how far the second move can get in a few frames
  EXPECT_NEAR(at_scatter.x, x, reach);
  EXPECT_NEAR(at_scatter.y, y, reach);
  EXPECT_FLOAT_EQ(at_scatter.z, 0);

  ASSERT_TRUE(world.run_until([&] { return coins() == 41; }, 2.0, dt));
  EXPECT_NEAR(world->time().time - t0, out + in, 3 * dt);
}

TEST_F(RewardedCoinsTest, LeavingTheShopWithCoinsInFlightCreditsNoMore) {
  shop().CompleteMethod(true, "House");
  // The coins are still in flight when the scene changes, so the balance stays at 40 even though 2
  // s would have been enough for all of them to land.
  shop().btnBack();
  world.run_seconds(2.0);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
  EXPECT_EQ(coins(), 40);
}

TEST_F(RewardedCoinsTest, VideoClosingAfterTheShopIsGoneIsStillReported) {
  shop().EarnCoins();
  ASSERT_TRUE(AdsManager::instance().rewarded_video_showing());
  world.load(scenes::kMainMenu);  // the overlay outlives the scene; the shop does not
  ASSERT_TRUE(world.run_until([&] { return !AdsManager::instance().rewarded_video_showing(); }, 3.0));
  EXPECT_TRUE(world.log().contains("Closed rewarded from: House -> Completed True"));
  EXPECT_EQ(ScreenWriter::instance().last_line(), "Closed rewarded from: House -> Completed True");
  world.run_seconds(2.0);
  EXPECT_TRUE(flying_coins().empty());
  EXPECT_EQ(coins(), 40);
}

}  // namespace
}  // namespace pitlane
