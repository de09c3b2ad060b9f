/*
 * Checks that a label showing the coin balance follows the stored value. The component gets no
 * notification: the tests write to the store, run a frame and read the Text on the same object,
 * which is also allowed to be missing.
 */
#include "menus/showcoins.h"

#include <gtest/gtest.h>

#include "platform/ui/text.h"
#include "state/keys.h"
#include "support/world.h"

namespace pitlane {
namespace {

TEST(ShowCoins, ShowsTheStoredBalanceAndFollowsItEveryFrame) {
  testing::World world;
  world.scene("Menu", [](Runtime& rt) {
    GameObject& label = rt.create_object("Coins");
    label.add_component<Text>().text = "label";
    label.add_component<showcoins>();
  });
  world.load("Menu");
  const Text& text = *world->find("Coins")->get_component<Text>();
  world.frame();
  EXPECT_EQ(text.text, "0") << "never written";

  // The cases cover a plain number without digit grouping, negatives down to the smallest 32-bit
  // value, and a return to zero.
  const struct {
    std::int32_t coins;
    const char* shown;
  } cases[] = {{500, "500"}, {1234567, "1234567"}, {-25, "-25"}, {INT32_MIN, "-2147483648"}, {0, "0"}};
  for (const auto& c : cases) {
    world.store().set_int(keys::kCoins, c.coins);
    world.frame();
    EXPECT_EQ(text.text, c.shown);
  }
}

TEST(ShowCoins, WithoutALabelItDoesNothing) {
  testing::World world;
  world.scene("Menu", [](Runtime& rt) { rt.create_object("Coins").add_component<showcoins>(); });
  world.load("Menu");
  world.run_frames(2);
  EXPECT_EQ(world.log().error_count(), 0u);
}

}  // namespace
}  // namespace pitlane
