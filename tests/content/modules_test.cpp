// The game's modules: which ones a runtime has and the order of their hooks in a frame.

#include "content/modules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flow/dont_destroy_on_load.h"
#include "gameplay/game_manager.h"
#include "menus/level_selection.h"
#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/minimap/minimap.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics_world.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/vehicle_controller_settings.h"
#include "promo/promo_rotation.h"
#include "state/keys.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(GameModules, AFrameRunsTheModuleHooksInTheDocumentedOrder) {
  testing::World world;  // installs the game's modules as the application does
  // Downloads are handed over before the advert timers tick; physics is the only physics hook,
  // tweens the only after-scheduler one; render hooks belong to the front end.
  EXPECT_THAT(world->hook_names(FramePhase::BeginFrame), ElementsAre("http", "ads", "splash ads"));
  EXPECT_THAT(world->hook_names(FramePhase::Physics), ElementsAre("physics"));
  EXPECT_THAT(world->hook_names(FramePhase::AfterScheduler), ElementsAre("tweens"));
  EXPECT_THAT(world->hook_names(FramePhase::Render), IsEmpty());
  EXPECT_THAT(world->hook_names(FramePhase::EndFrame), IsEmpty());
}

TEST(GameModules, HooksAddedLaterRunAfterTheModulesInTheirPhase) {
  testing::World world;
  world->add_hook(FramePhase::BeginFrame, "probe", [](float) {});
  EXPECT_THAT(world->hook_names(FramePhase::BeginFrame), ElementsAre("http", "ads", "splash ads", "probe"));
}

TEST(GameModules, EveryPackageAndStaticIsRegistered) {
  testing::World world;
  Runtime& rt = world.rt();
  EXPECT_TRUE(rt.has_module<HttpClient>());
  EXPECT_TRUE(rt.has_module<AdsManager>());
  EXPECT_TRUE(rt.has_module<SplashAds>());
  EXPECT_TRUE(rt.has_module<PhysicsWorld>());
  EXPECT_TRUE(rt.has_module<Tweens>());
  EXPECT_TRUE(rt.has_module<UiSystem>());
  EXPECT_TRUE(rt.has_module<ScreenWriter>());
  EXPECT_TRUE(rt.has_module<VehicleControllerSettings>());
  EXPECT_TRUE(rt.has_module<DriveInput>());
  EXPECT_TRUE(rt.has_module<MinimapRecord>());
  EXPECT_TRUE(rt.has_module<Preferences>());
  EXPECT_TRUE(rt.has_module<SelectedMode>());
  EXPECT_TRUE(rt.has_module<LevelSelectionInstance>());
  EXPECT_TRUE(rt.has_module<GameManagerInstance>());
  EXPECT_TRUE(rt.has_module<DontDestroyOnLoadStatics>());
  EXPECT_TRUE(rt.has_module<PromoRotation>());
}

TEST(GameModules, TheProgressRecordLoadsTheStoreAtItsFirstUseNotAtInstall) {
  testing::World world;
  EXPECT_EQ(world->find_service<Preferences>(), nullptr);
  world.store().set_int(keys::kLevel, 4);  // written after install, before the first use
  EXPECT_EQ(world->module<Preferences>().Level(), 4);
  EXPECT_EQ(world->find_service<Preferences>(), &world->module<Preferences>());
}

TEST(GameModules, TheSteeringStyleIsReadAtItsFirstUseAndWrittenAtTheFramesEnd) {
  testing::World world;
  EXPECT_EQ(world->find_service<VehicleControllerSettings>(), nullptr);
  // Written after install, before the first use, as a script's store line is.
  world.store().set_int(VehicleControllerSettings::kStoreKey, VehicleControllerSettings::kJoystick);
  auto& settings = world->module<VehicleControllerSettings>();
  EXPECT_EQ(settings.mobile_controller_style, VehicleControllerSettings::kJoystick);
  EXPECT_THAT(world->hook_names(FramePhase::EndFrame), ElementsAre("vehicle settings"));
  settings.mobile_controller_style = VehicleControllerSettings::kGyro;
  world->frame(1.0f / 60.0f);
  EXPECT_EQ(world.store().get_int(VehicleControllerSettings::kStoreKey, -1), VehicleControllerSettings::kGyro);
}

}  // namespace
}  // namespace pitlane
