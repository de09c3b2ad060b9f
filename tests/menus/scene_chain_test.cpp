// The whole menu chain with small stand-in scenes, pressed the way a script presses buttons:
// splash -> MainMenu -> CarShop -> LevelSelection -> LoadingScene -> GamePlay.

#include <gtest/gtest.h>

#include "flow/dont_destroy_on_load.h"
#include "flow/loading_scene.h"
#include "flow/splash_scene.h"
#include "menus/bindings.h"
#include "menus/car_selection.h"
#include "menus/level_selection.h"
#include "menus/main_menu_ui.h"
#include "menus/showcoins.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "scenes/scene_names.h"
#include "state/keys.h"
#include "state/preferences.h"
#include "support/world.h"

namespace pitlane {
namespace {

// The parent matters: a button placed under a lock disappears together with it, while one placed
// under the canvas stays.
Button& button(Runtime& rt, Transform& under, const std::string& name) {
  return rt.create_object(name, &under).add_component<Button>();
}

// Builds only what the chain presses or reads. bind gives each button a label made of the
// operation and its argument, such as btnNext(2), and the test finds buttons by that label rather
// than by object name.
void register_scenes(testing::World& world) {
  world.scene(scenes::kSplash, [](Runtime& rt) {
    rt.create_object("Splash").add_component<SplashScene>();
    rt.create_object("Music").add_component<DontDestroyOnLoad>();
  });
  world.scene(scenes::kMainMenu, [](Runtime& rt) {
    GameObject& canvas = rt.create_object("Canvas");
    canvas.add_component<Canvas>();
    auto& menu = rt.create_object("MainMenuUI", &canvas.transform()).add_component<MainMenuUI>();
    bind(button(rt, canvas.transform(), "Play"), menu, "btn_Play", &MainMenuUI::btn_Play);
    GameObject& coins = rt.create_object("CoinLabel", &canvas.transform());
    coins.add_component<Text>();
    coins.add_component<showcoins>();
  });
  world.scene(scenes::kCarShop, [](Runtime& rt) {
    GameObject& canvas = rt.create_object("Canvas");
    canvas.add_component<Canvas>();
    auto& shop = rt.create_object("CarSelection", &canvas.transform()).add_component<CarSelection>();
    // Each list gets one entry per car in the same order, so index 1 in all of them belongs to car
    // 2. Car 1 costs nothing and car 2 costs 300, exactly the coins the test starts with.
    for (int car = 1; car <= 2; ++car) {
      shop.CarsImages.emplace_back(rt.create_object("CarImage" + std::to_string(car), &canvas.transform()));
      shop.Cars.emplace_back(rt.create_object("Car" + std::to_string(car)));
      GameObject& lock = rt.create_object("Lock" + std::to_string(car), &canvas.transform());
      shop.LockSprite.emplace_back(lock);
      shop.Price.push_back(car == 1 ? 0 : 300);
      // The buy button sits on the lock, so it goes with it once the car is bought.
      bind(button(rt, lock.transform(), "Buy" + std::to_string(car)), shop, "PurchaseCar", &CarSelection::PurchaseCar,
           car);
      bind(button(rt, canvas.transform(), "Choose" + std::to_string(car)), shop, "btnNext", &CarSelection::btnNext,
           car);
    }
    bind(button(rt, canvas.transform(), "Next"), shop, "btn_NextCar", &CarSelection::btn_NextCar);
  });
  world.scene(scenes::kLevelSelection, [](Runtime& rt) {
    GameObject& canvas = rt.create_object("Canvas");
    canvas.add_component<Canvas>();
    auto& ls = rt.create_object("LevelSelection", &canvas.transform()).add_component<LevelSelection>();
    // Only mode 2 gets a panel and buttons; the screen has to start with the fields of the other
    // two modes left unset.
    GameObject& panel = rt.create_object("Mode2", &canvas.transform());
    ls.mode2 = panel;
    for (int level = 1; level <= 3; ++level) {
      Button& b = button(rt, panel.transform(), "LevelM2_" + std::to_string(level));
      rt.create_object("lockm2", &b.transform()).add_component<Image>();
      ls.levelsm2.emplace_back(b);
      bind(b, ls, "btnSelectLevelm2", &LevelSelection::btnSelectLevelm2, level);
    }
  });
  world.scene(scenes::kLoadingScene, [](Runtime& rt) {
    auto& bar = rt.create_object("Bar").add_component<Image>();
    bar.set_fill_amount(0);
    rt.create_object("LoadingScene").add_component<LoadingScene>().loading = bar;
  });
  world.scene(scenes::kGamePlay, [](Runtime& rt) { rt.create_object("Level"); });
}

// One continuous run, in which each step needs the state left by the one before: the coins buy car
// 2, choosing that car opens the level screen, and choosing a level leads to the loading scene.
// The end goes back to the menu to see what lasts into a second round.
TEST(SceneChain, FromTheSplashToTheLevel) {
  testing::World world;
  register_scenes(world);
  world.store().set_int(keys::kCoins, 300);
  // Two open levels leave level 3 locked, so both a refused and an accepted press can be checked.
  Preferences::Instance().LevelUnlockm2(2);
  auto& ui = world->service<UiSystem>();
  const auto scene = [&] { return world->scenes().active_scene(); };
  // A missing button and one that refuses the press both give false.
  const auto press = [&](const char* label) {
    Button* b = ui.find_button(label);
    return b != nullptr && b->press();
  };

  world.load(scenes::kSplash);
  // Taken while the splash scene is loaded and checked again in GamePlay, by which time an
  // ordinary object of the splash scene would be gone.
  const Ref<GameObject> music(world->find("Music"));
  world.run_seconds(3.1);
  ASSERT_EQ(scene(), scenes::kMainMenu);
  EXPECT_EQ(Preferences::Instance().RateUs(), 2);
  EXPECT_EQ(world->find("CoinLabel")->get_component<Text>()->text, "300");

  ASSERT_TRUE(press("btn_Play()"));
  world.frame();
  ASSERT_EQ(scene(), scenes::kCarShop);
  // The frame before switched the scene; this one lets the shop's components start before a button
  // is pressed.
  world.frame();
  ASSERT_TRUE(press("btn_NextCar()"));
  ASSERT_TRUE(press("PurchaseCar(2)"));
  world.frame();
  EXPECT_EQ(world.store().get_int(keys::kCoins), 0);
  EXPECT_EQ(ui.find_button("PurchaseCar(2)"), nullptr) << "the buy button went with the lock";
  ASSERT_TRUE(press("btnNext(2)"));
  world.frame();
  ASSERT_EQ(scene(), scenes::kLevelSelection);
  world.frame();
  EXPECT_FALSE(press("btnSelectLevelm2(3)")) << "locked";
  ASSERT_TRUE(press("btnSelectLevelm2(2)"));
  world.run_seconds(1.05);
  ASSERT_EQ(scene(), scenes::kLoadingScene);
  world.run_fixed_steps(101);
  ASSERT_EQ(scene(), scenes::kGamePlay);

  // What the level reads.
  EXPECT_TRUE(SelectedMode::get().instance()->m2);
  EXPECT_EQ(Preferences::Instance().Levelm2(), 2);
  // The chosen car is marked 1 and the other 0.
  EXPECT_EQ(world.store().get_int(keys::car_number(1)), 0);
  EXPECT_EQ(world.store().get_int(keys::car_number(2)), 1);
  EXPECT_EQ(world.store().get_int(keys::purchased_truck(1)), 1);
  EXPECT_TRUE(music) << "the persistent object rode along";
  EXPECT_EQ(world.log().count("Dont destroy : Music"), 1u);

  // Back to the menu: another visit counted; the car shop forgets the choice.
  world.load(scenes::kMainMenu);
  world.frame();
  // The first visit, after the splash, stored 2, so this one stores 3.
  EXPECT_EQ(Preferences::Instance().RateUs(), 3);
  ASSERT_TRUE(press("btn_Play()"));
  world.run_frames(2);
  EXPECT_EQ(world.store().get_int(keys::car_number(2)), 0);
  // find_any also returns objects that are switched off, so null means that the lock no longer
  // exists, not that it is hidden.
  EXPECT_EQ(world->find_any("Lock2"), nullptr) << "bought on the last visit";
}

}  // namespace
}  // namespace pitlane
