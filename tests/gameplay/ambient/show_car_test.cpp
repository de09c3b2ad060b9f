/*
 * Checks that ShowCar keeps its car active only when the stored number under the object's name is
 * 1, and that the kept car becomes the minimap's target. Each test fills the store first, then
 * loads a GamePlay scene and runs a frame, after which it reads the cars, the map and the log. A
 * car that isn't chosen is switched off and not destroyed.
 */
#include "gameplay/ambient/show_car.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/runtime.h"
#include "platform/minimap/minimap.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

struct KeyCase {
  const char* name;
  std::optional<int> stored;  // nullopt: the key is missing
  bool kept;
};

class ShowCarKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ShowCarKey, OnlyExactlyOneKeepsTheCar) {
  // Each case has a world of its own, so a number stored by one case can't reach the next.
  World world;
  // Written before the scene loads, so the choice is in place when the car starts; for the missing
  // key nothing is written at all.
  if (GetParam().stored) world.store().set_int("CarNumber2", *GetParam().stored);
  world.scene("GamePlay", [](Runtime& rt) {
    GameObject& map = rt.create_object("MiniMap");
    map.add_component<Minimap>();
    rt.create_object("CarNumber2").add_component<ShowCar>().map = map;
  });
  world.load("GamePlay");
  world.frame();

  // find skips inactive objects, so only find_any can return a car that was switched off.
  GameObject* car = world->find_any("CarNumber2");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->active_self(), GetParam().kept);
  Minimap* minimap = world->find("MiniMap")->get_component<Minimap>();
  // A car that is switched off must not claim the map, so the target stays null.
  EXPECT_EQ(minimap->target.get(), GetParam().kept ? car : nullptr);

  // The object first, then the marker line, once.
  const std::size_t object_line = world.log().find("CarNumber2 (GameObject)");
  ASSERT_NE(object_line, Log::npos);
  // find gives the index of a line in the log, so plus one means that the marker comes directly
  // after the object.
  EXPECT_EQ(world.log().find("ShowCar"), object_line + 1);
  world.run_frames(3);
  EXPECT_EQ(world.log().count("ShowCar"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ShowCarKey,
                         ::testing::Values(KeyCase{"Missing", std::nullopt, false}, KeyCase{"Zero", 0, false},
                                           KeyCase{"One", 1, true}, KeyCase{"Two", 2, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ShowCarTest, TheChosenCarOfSeveralIsTheOneTheMinimapFollows) {
  World world;
  world.store().set_int("CarNumber1", 0);
  world.store().set_int("CarNumber2", 0);
  world.store().set_int("CarNumber3", 1);
  world.scene("GamePlay", [](Runtime& rt) {
    GameObject& map = rt.create_object("MiniMap");
    map.add_component<Minimap>();
    for (int n = 1; n <= 4; ++n) {
      // Car 4 has no stored number, so it covers the missing key next to two zeros and a one.
      GameObject& car = rt.create_object("CarNumber" + std::to_string(n));
      // Each car has its own x, so the map's x of 30 at the end can only come from car 3.
      car.transform().set_position({static_cast<float>(10 * n), 0, 0});
      car.add_component<ShowCar>().map = map;
    }
  });
  world.load("GamePlay");
  world.frame();
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(world->find("CarNumber" + std::to_string(n)) != nullptr, n == 3) << n;
  }
  world.frame();  // the map follows in late_update
  GameObject* map = world->find("MiniMap");
  EXPECT_EQ(map->get_component<Minimap>()->target.get(), world->find("CarNumber3"));
  EXPECT_FLOAT_EQ(map->transform().position().x, 30.0f);
}

TEST(ShowCarTest, AChosenCarWithoutAMapStillStays) {
  World world;
  world.store().set_int("CarNumber1", 1);
  // The map field stays unset, so the car has to stay without anything to hand itself to.
  world.scene("GamePlay", [](Runtime& rt) { rt.create_object("CarNumber1").add_component<ShowCar>(); });
  world.load("GamePlay");
  world.frame();
  EXPECT_NE(world->find("CarNumber1"), nullptr);
  EXPECT_TRUE(world.log().contains("ShowCar"));
}

}  // namespace
}  // namespace pitlane
