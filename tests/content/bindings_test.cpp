// Every button of every scene is bound under the name of the operation it calls: scripts, tests
// and tools press buttons by that label ("click btn_Next"), so a label that names an object or a
// typo instead of an operation of its target is a fault the player never sees but every tool does.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "ads/ad_manager_testing.h"
#include "ads/privacy_policy_controller.h"
#include "content/scenes.h"
#include "content/sound_toggle.h"
#include "content/weapon.h"
#include "flow/scene_names.h"
#include "gameplay/ambient/lightonoff.h"
#include "gameplay/game_manager.h"
#include "gameplay/mission_ui.h"
#include "gameplay/tutorial.h"
#include "menus/car_selection.h"
#include "menus/level_selection.h"
#include "menus/main_menu_ui.h"
#include "menus/settingnew.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "promo/cross_promo.h"
#include "promo/promo_tile.h"
#include "state/preferences.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// The button operations of each class, as the game's design names them.
const std::map<std::type_index, std::set<std::string>>& operations() {
  static const std::map<std::type_index, std::set<std::string>> table = {
      {typeid(GameManager), {"btn_pause", "btn_resume", "btn_Next", "btn_Replay", "btn_MainMenu", "btn_moreFun"}},
      {typeid(LevelSelection),
       {"btnSelectLevel", "btnSelectLevelm2", "btnSelectLevelm3", "modeone", "modetwo", "modethree", "btn_back12",
        "btn_back"}},
      {typeid(CarSelection), {"btn_NextCar", "btn_PreviousCar", "PurchaseCar", "btnNext", "btnBack", "EarnCoins"}},
      {typeid(MainMenuUI), {"btn_Play", "btn_More_Fun", "btn_rate_Now", "btn_RemoveAds", "PlaySound"}},
      {typeid(PrivacyPolicyController), {"OnClickContinueButton", "OnClickQuitButton", "OnClickPrivayButton"}},
      {typeid(MissionUI), {"btnCloseBriefing", "btnOpenBriefing"}},
      {typeid(Tutorial),
       {"CharacterMove", "CharacterRotate", "PickUpCar", "GunAimSet", "ShootFire", "PlayerHealth", "MissionHelp",
        "MissionKey", "Radar"}},
      {typeid(adManagerTesting), {"setConsent", "showBannerAd", "showInterstitialAd", "showRewardedAd"}},
      {typeid(CrossPromo), {"requestMivraAds", "showMivraAds", "goPromoGame", "closePromoGame"}},
      {typeid(PromoTile), {"goPromoGame"}},
      {typeid(settingnew), {"steering", "closepanel", "steeringwheel"}},
      {typeid(lightonoff), {"onoff"}},
      {typeid(Weapon), {"Fire"}},
      {typeid(SoundToggle), {"Toggle"}},
      {typeid(GameObject), {"SetActive"}},
  };
  return table;
}

struct Binding {
  std::string object;
  std::string label;
  std::optional<std::type_index> target;
};

std::vector<Binding> bindings_of_scene(Runtime& rt) {
  std::vector<Binding> out;
  for (GameObject* o : rt.all_objects()) {
    for (Button* b : o->get_components<Button>()) {
      for (std::size_t i = 0; i < b->bindings().size(); ++i)
        out.push_back({o->name(), b->bindings()[i], b->binding_target(i)});
    }
  }
  return out;
}

TEST(SceneBindings, EveryLabelNamesAnOperationOfItsTarget) {
  World world;
  content::register_scenes(world.rt());
  // Consent given and every mode chosen once, so each scene builds everything it can show.
  world.store().set_int("PolicyAgreed", 1);
  world.store().set_int("UserConsent", 1);
  std::size_t checked = 0;
  for (const char* scene : {scenes::kSplash, scenes::kMainMenu, scenes::kCarShop, scenes::kLevelSelection,
                            scenes::kLoadingScene, scenes::kGamePlay}) {
    world.load(scene);
    world.frame();
    for (const Binding& b : bindings_of_scene(world.rt())) {
      const std::string operation = b.label.substr(0, b.label.find('('));
      SCOPED_TRACE(std::string(scene) + ": " + b.object + " bound to " + b.label);
      if (!b.target) {
        // Only the advert packages' own close buttons bind plain calls.
        EXPECT_EQ(b.object.rfind("Ad", 0), 0u) << "a scene button without a target";
        continue;
      }
      auto it = operations().find(*b.target);
      ASSERT_NE(it, operations().end()) << "a target class this check does not know";
      EXPECT_EQ(it->second.count(operation), 1u) << operation << " is no operation of its target";
      ++checked;
    }
  }
  // The walk saw the scenes' buttons, not an empty world.
  EXPECT_GT(checked, 50u);
}

TEST(SceneBindings, TheLevelCompletePanelsNextButtonIsFoundByItsOperation) {
  World world;
  content::register_scenes(world.rt());
  world.load(scenes::kGamePlay);
  world.frame();
  GameObject* next = world->find_any("nextButton");
  ASSERT_NE(next, nullptr);
  const Button* button = next->get_component<Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->bindings(), std::vector<std::string>{"btn_Next()"});
}

}  // namespace
}  // namespace pitlane
