// "CarShop": four cars priced 0, 2000, 5000 and 10000 coins, the first owned from the start.
// Each car's picture holds its choose button; over it lies the car's lock with the price and the
// buy button. Buying destroys the lock, which takes the buy button with it and uncovers the
// choose button: a bought car cannot be bought again and a locked car cannot be chosen.

#include <string>

#include "content/art.h"
#include "content/car_table.h"
#include "content/coin_sparkle.h"
#include "content/scene_builders.h"
#include "content/ui_kit.h"
#include "menus/bindings.h"
#include "menus/car_selection.h"
#include "menus/showcoins.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pitlane::content {

namespace {

// The car's speed, acceleration and handling as bars, from the same table the cars drive by.
void car_bars(Transform& picture, const CarBars& bars) {
  const struct {
    const char* name;
    const char* caption;
    float fill;
  } rows[] = {
      {"SpeedBar", "Speed", bars.speed},
      {"AccelerationBar", "Acceleration", bars.acceleration},
      {"HandlingBar", "Handling", bars.handling},
  };
  GameObject& block = make_panel(picture, "Stats", Place::at({0, 0.5f}, {230, 170}, {135, 20}), Color::clear());
  block.get_component<Image>()->raycast_target = false;
  float y = 55;
  for (const auto& row : rows) {
    make_label(block.transform(), std::string(row.name) + "Label", row.caption,
               Place::at({0.5f, 0.5f}, {210, 26}, {0, y + 14}), 20, palette::kText, TextAnchor::MiddleLeft);
    GameObject& back = make_panel(block.transform(), std::string(row.name) + "Back",
                                  Place::at({0.5f, 0.5f}, {210, 14}, {0, y - 6}), Color{0.05f, 0.06f, 0.1f, 1});
    back.get_component<Image>()->raycast_target = false;
    Image& bar = make_image(back.transform(), row.name, art::solid(palette::kAccent), Place::fill());
    bar.raycast_target = false;
    bar.type = ImageType::Filled;
    bar.set_fill_amount(row.fill);
    y -= 55;
  }
}

// A side view of a car drawn with rects: body, cabin and two wheels.
void car_picture(Transform& parent, Color body) {
  make_image(parent, "Body", art::solid(body), Place::centre({420, 90}, {0, 0}));
  make_image(parent, "Cabin", art::solid(body), Place::centre({220, 70}, {-20, 75}));
  make_image(parent, "Window", art::solid({0.7f, 0.85f, 1, 1}), Place::centre({180, 50}, {-20, 75}));
  make_image(parent, "WheelFront", art::solid({0.05f, 0.05f, 0.05f, 1}), Place::centre({80, 80}, {130, -50}));
  make_image(parent, "WheelRear", art::solid({0.05f, 0.05f, 0.05f, 1}), Place::centre({80, 80}, {-130, -50}));
}

}  // namespace

void build_car_shop(Runtime& rt) {
  GameObject& canvas = make_canvas(rt, "CarShopCanvas");
  Transform& root = canvas.transform();
  make_panel(root, "Background", Place::fill(), Color{0.1f, 0.12f, 0.2f, 1});

  // The shop sits at the middle of the screen: the coins scatter around it (in reference units).
  GameObject& shop_object = rt.create_object("CarSelection");
  shop_object.transform().set_position({Canvas::kReferenceWidth * 0.5f, Canvas::kReferenceHeight * 0.5f, 0});
  auto& shop = shop_object.add_component<CarSelection>();

  const CarTable& table = builtin_car_table();
  if (!table.error.empty()) rt.log().error("CarShop: car table: " + table.error);
  for (const CarSpec& car : table.cars) {
    const int number = car.number;
    GameObject& picture = make_panel(root, "CarImage" + std::to_string(number), Place::centre({760, 440}, {0, -10}),
                                     Color{0.16f, 0.2f, 0.3f, 1});
    make_label(picture.transform(), "Name", car.name, Place::at({0.5f, 1}, {600, 60}, {0, -40}), 40);
    GameObject& display = make_panel(picture.transform(), "Car" + std::to_string(number),
                                     Place::centre({500, 240}, {115, 20}), Color{0, 0, 0, 0});
    car_picture(display.transform(), car.color);
    car_bars(picture.transform(), bars_of(table, car));

    Button& choose = make_button(picture.transform(), "btnNext" + std::to_string(number), "Choose",
                                 Place::at({0.5f, 0}, {260, 70}, {0, 60}));
    bind(choose, shop, "btnNext", &CarSelection::btnNext, number);

    if (car.price > 0) {
      // The lock covers the choose button; buying destroys it, buy button included.
      GameObject& lock = make_panel(picture.transform(), "LockSprite" + std::to_string(number),
                                    Place::at({0.5f, 0}, {700, 130}, {0, 60}), Color{0.05f, 0.05f, 0.08f, 1});
      make_image(lock.transform(), "Lock", art::lock(), Place::at({0, 0.5f}, {70, 70}, {60, 0}));
      make_label(lock.transform(), "Price", std::to_string(car.price) + " coins", Place::centre({260, 60}, {-90, 0}),
                 34, palette::kAccent);
      Button& buy = make_button(lock.transform(), "PurchaseCar" + std::to_string(number), "Buy",
                                Place::at({1, 0.5f}, {200, 70}, {-130, 0}));
      bind(buy, shop, "PurchaseCar", &CarSelection::PurchaseCar, number);
      shop.LockSprite.emplace_back(lock);
    } else {
      shop.LockSprite.emplace_back(nullptr);  // owned from the start: nothing to unlock
    }
    shop.CarsImages.emplace_back(picture);
    shop.Cars.emplace_back(display);
    shop.Price.push_back(car.price);
  }

  bind(make_button(root, "btn_NextCar", ">", Place::at({1, 0.5f}, {100, 120}, {-90, 0}), palette::kButtonDark, 60),
       shop, "btn_NextCar", &CarSelection::btn_NextCar);
  bind(make_button(root, "btn_PreviousCar", "<", Place::at({0, 0.5f}, {100, 120}, {90, 0}), palette::kButtonDark, 60),
       shop, "btn_PreviousCar", &CarSelection::btn_PreviousCar);
  bind(make_button(root, "btnBack", "Back", Place::at({0, 1}, {160, 60}, {100, -50}), palette::kButtonDark), shop,
       "btnBack", &CarSelection::btnBack);

  GameObject& less =
      make_window(root, "LessCoinSprite", Place::centre({600, 100}, {0, 180}), "", Color{0.7f, 0.1f, 0.1f, 1});
  make_label(less.transform(), "Text", "Not enough coins!", Place::fill(), 40);
  shop.LessCoinSprite = less;

  Button& earn = make_button(root, "RewardedCoinsButton", "Watch a video: +50 coins",
                             Place::at({1, 0}, {420, 64}, {-230, 60}), palette::kButton, 26);
  bind(earn, shop, "EarnCoins", &CarSelection::EarnCoins);
  shop.RewardedCoinsButton = earn.game_object();
  shop.amount = 50;

  // The coin counter, and the layer the flying coins cross (positions in reference units). It
  // sits in the top-right corner: the top middle is the banner's strip.
  constexpr float kIconX = Canvas::kReferenceWidth - 260;
  make_image(root, "CoinIcon", art::coin(), Place::at({1, 1}, {56, 56}, {-260, -50}))
      .game_object()
      .add_component<CoinSparkle>()
      .seed = 23;
  Text& counter = make_label(root, "CoinCounter", "0", Place::at({1, 1}, {200, 56}, {-120, -50}), 36, palette::kAccent,
                             TextAnchor::MiddleLeft);
  counter.game_object().add_component<showcoins>();
  GameObject& target = rt.create_object("destination");
  target.transform().set_position({kIconX, Canvas::kReferenceHeight - 50, 0});
  shop.destination = target;

  GameObject& layer = make_panel(root, "parent", Place::fill(), Color{0, 0, 0, 0});
  layer.get_component<Image>()->raycast_target = false;
  // Each coin a video pays glints on its way to the counter.
  auto& flying = layer.add_component<CoinSparkle>();
  flying.each_child = true;
  flying.seed = 29;
  flying.size = 0.75f;  // one glint to a coin, and the coins small and quick: a bigger one
  shop.parent = layer;
  Image& coin = make_image(root, "rewardprefab", art::coin(), {{0, 0}, {0, 0}, {48, 48}, {0, 0}});
  coin.raycast_target = false;
  coin.game_object().set_active(false);
  shop.rewardprefab = coin.game_object();

  GameObject& sound = rt.create_object("CoinsSound");
  auto& coin_sound = sound.add_component<AudioSource>();
  coin_sound.clip = art::coin_sound();
  shop.CoinsSound = coin_sound;
}

}  // namespace pitlane::content
