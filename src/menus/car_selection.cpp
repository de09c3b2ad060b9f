/*
 * Runs the car shop on two cached values, the shown index and the coin balance, while purchases
 * and the chosen car live in the runtime's store. Loading the scene fills the cache, shows the
 * first car and destroys the locks of cars already bought; after that the buttons drive it.
 * Browsing changes only the index and which objects are active. Later balance changes go through
 * one setter that clamps and stores them, whether they come from a purchase or from a reward,
 * which travels from the advert's callback to the coin flight.
 */
#include "menus/car_selection.h"

#include "platform/ads/ads_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/tween/tweens.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "scenes/scene_names.h"
#include "state/coin_balance.h"
#include "state/keys.h"

namespace pitlane {

namespace {
void set_active(const Ref<GameObject>& object, bool active) {
  if (object) object->set_active(active);
}

// Bounds-checked lookup: an index outside the list, negative ones included, gives nullptr, which
// callers test before use.
template <class T>
const T* element(const std::vector<T>& list, long long index) {
  return index >= 0 && index < static_cast<long long>(list.size()) ? &list[static_cast<std::size_t>(index)] : nullptr;
}

// A copy of the coin picture: the template's name, layout and image. Flying coins are plain
// pictures, so that is all a copy needs.
GameObject& copy_coin(Runtime& rt, const GameObject& tmpl, Transform* under, Vec3 at) {
  GameObject& coin = rt.create_object(tmpl.name() + "(Clone)", under);
  coin.transform().set_position(at);
  coin.transform().set_rotation(Quat{});
  coin.transform().set_local_scale(tmpl.transform().local_scale());
  if (const auto* r = tmpl.get_component<RectTransform>()) {
    auto& copy = coin.add_component<RectTransform>();
    copy.anchor_min = r->anchor_min;
    copy.anchor_max = r->anchor_max;
    copy.size = r->size;
    copy.offset = r->offset;
    copy.pivot = r->pivot;
  }
  if (const auto* i = tmpl.get_component<Image>()) {
    auto& copy = coin.add_component<Image>();
    copy.sprite = i->sprite;
    copy.color = i->color;
    copy.type = i->type;
    copy.fill_method = i->fill_method;
    copy.raycast_target = i->raycast_target;
    copy.set_fill_amount(i->fill_amount());
  }
  return coin;
}
}  // namespace

std::string closed_rewarded_line(bool completed, const std::string& advertiser) {
  return "Closed rewarded from: " + advertiser + " -> Completed " + (completed ? "True" : "False");
}

void CarSelection::start() {
  Runtime& rt = runtime();
  AdsManager& ads = runtime().module<AdsManager>();
  ads.show_interstitial();
  ads.hide_banner();
  ads.show_banner(BannerPosition::Top, BannerType::Standard);
  set_active(LessCoinSprite, false);
  // Only the first four: a higher key chosen on an earlier visit stays until the next choice.
  for (int n = 1; n <= 4; ++n) rt.store().set_int(keys::car_number(n), 0);
  // Hidden until the first update() asks whether a video is available.
  set_active(RewardedCoinsButton, false);
  Coins = rt.store().get_int(keys::kCoins);
  DisableImages();
  CarIndex = 0;
  show_car(0);
  DestroyLockSprites();
}

void CarSelection::update() {
  set_active(RewardedCoinsButton, runtime().module<AdsManager>().is_rewarded_video_available());
}

void CarSelection::DisableImages() {
  for (const auto& o : CarsImages) set_active(o, false);
  for (const auto& o : Cars) set_active(o, false);
}

void CarSelection::show_car(std::int32_t index) {
  if (const auto* picture = element(CarsImages, index)) set_active(*picture, true);
  if (const auto* car = element(Cars, index)) set_active(*car, true);
}

// Purchase keys count from 0, unlike the chosen-car keys: the lock at index 2 belongs to car 3 and
// is destroyed when purchased_truck(2) holds 1.
void CarSelection::DestroyLockSprites() {
  Runtime& rt = runtime();
  for (std::size_t i = 0; i < LockSprite.size(); ++i) {
    if (rt.store().get_int(keys::purchased_truck(static_cast<int>(i))) == 1 && LockSprite[i])
      rt.destroy(*LockSprite[i]);
  }
}

// Clears one chosen-car key per entry of Cars, numbered from 1, so six cars reset car_number(1) to
// car_number(6).
void CarSelection::DisbaleCars() {
  for (std::size_t n = 1; n <= Cars.size(); ++n) runtime().store().set_int(keys::car_number(static_cast<int>(n)), 0);
}

void CarSelection::btn_NextCar() {
  DisableImages();
  if (static_cast<std::size_t>(CarIndex) + 1 < CarsImages.size()) {
    ++CarIndex;
    show_car(CarIndex);
  }
}

void CarSelection::btn_PreviousCar() {
  DisableImages();
  if (CarIndex > 0) {
    --CarIndex;
    show_car(CarIndex);
  }
}

// Takes 64 bits so callers can add or subtract before the clamp without overflowing the 32-bit
// balance; the cache and the store then get the same value.
void CarSelection::set_coins(long long value) {
  Coins = clamp_coin_balance(value);
  runtime().store().set_int(keys::kCoins, Coins);
}

// Car 3 uses index 2 for its price, lock and purchase key. With 500 coins and a price of 300 the
// lock is destroyed, 200 is stored and purchased_truck(2) becomes 1. A missing price or too few
// coins returns before the balance, lock or key changes.
void CarSelection::PurchaseCar(int CarNumber) {
  const long long i = static_cast<long long>(CarNumber) - 1;
  const std::int32_t* price = element(Price, i);
  if (price == nullptr) {
    runtime().log().warning("CarSelection: car " + std::to_string(CarNumber) + " has no price; nothing bought");
    return;
  }
  if (Coins < *price) {  // a balance equal to the price is enough
    start_routine(LessCoinMessage());
    return;
  }
  if (const auto* lock = element(LockSprite, i); lock != nullptr && *lock) runtime().destroy(**lock);
  set_coins(static_cast<long long>(Coins) - *price);
  runtime().store().set_int(keys::purchased_truck(static_cast<int>(i)), 1);
}

Routine CarSelection::LessCoinMessage() {
  set_active(LessCoinSprite, true);
  co_await wait_seconds(kLessCoinSeconds);
  set_active(LessCoinSprite, false);
}

void CarSelection::btnNext(int CarNumber) {
  // Clearing comes first; in the other order it would wipe the choice just written for a car in
  // Cars.
  DisbaleCars();
  runtime().store().set_int(keys::car_number(CarNumber), 1);
  runtime().load_scene(scenes::kLevelSelection);
}

void CarSelection::btnBack() { runtime().load_scene(scenes::kMainMenu); }

void CarSelection::EarnCoins() {
  AdsManager& ads = runtime().module<AdsManager>();
  // No video is requested until the consent question has been answered.
  if (!ads.user_consent_was_set()) return;
  // The video may close after the shop is gone: the handler goes through a Ref.
  // The runtime outlives every advert it shows.
  ads.show_rewarded_video(
      [shop = Ref<CarSelection>(this), rt = &runtime()](bool completed, const std::string& advertiser) {
        if (CarSelection* s = shop.get()) {
          s->CompleteMethod(completed, advertiser);
        } else {
          rt->log().info(closed_rewarded_line(completed, advertiser));
          rt->module<ScreenWriter>().add(closed_rewarded_line(completed, advertiser));
        }
      });
}

void CarSelection::CompleteMethod(bool completed, const std::string& advertiser) {
  const std::string line = closed_rewarded_line(completed, advertiser);
  runtime().log().info(line);
  runtime().module<ScreenWriter>().add(line);
  if (completed) animate();
}

// The coin flight. Each coin is credited only when it reaches the counter, so the balance rises
// one coin at a time while they land. The random draws are taken in a fixed order per coin
// (x, y, first duration, second duration) from the runtime's seeded source, so a seeded run
// repeats exactly.
void CarSelection::animate() {
  if (amount <= 0) return;
  // With no picture to copy or no place to fly to, the whole reward is added in one write: 40
  // coins plus an amount of 10 gives 50.
  if (!rewardprefab || !destination) {
    runtime().log().warning("CarSelection: no coin template or destination; coins credited at once");
    set_coins(static_cast<long long>(Coins) + amount);
    return;
  }
  Runtime& rt = runtime();
  Random& random = rt.random();
  Tweens& tweens = runtime().module<Tweens>();
  for (std::int32_t k = 0; k < amount; ++k) {
    const Vec3 p = transform().position();
    GameObject& coin = copy_coin(rt, *rewardprefab, parent ? &parent->transform() : nullptr, p);
    // Scatters around the shop's position: at p.x = 100 the range is -400 to 600.
    const float x = random.range(p.x - kScatter, p.x + kScatter);
    const float y = random.range(p.y - kScatter, p.y + kScatter);
    const Vec3 scatter{x, y, 0.0f};
    const float out = random.range(0.3f, 0.6f);
    const float in = random.range(0.25f, 0.5f);
    // The two moves run one after the other, so a flight lasts between 0.55 and 1.1: 0.3 to 0.6
    // outwards, then 0.25 to 0.5 to the counter.
    Sequence& flight = tweens.sequence();
    flight.append(tweens.move(coin.transform(), scatter, out).set_ease(Ease::OutBack));
    flight.append(tweens.move(coin.transform(), destination->transform().position(), in).set_ease(Ease::Linear));
    // The completion callback uses `this` directly, so the flight is linked to the shop's object.
    flight.set_link(game_object());
    flight.on_complete([this, coin_ref = Ref<GameObject>(coin)] {
      if (coin_ref) runtime().destroy(*coin_ref);
      if (CoinsSound) CoinsSound->play();
      // Reads the balance at landing time, so coins spent while others are still in the air stay
      // spent.
      set_coins(static_cast<long long>(Coins) + 1);
    });
  }
}

}  // namespace pitlane
