/*
 * Fills a runtime with the packages first and the game's statics after them. Two modules go in
 * through add_module_on_first_use, which puts off making them until something asks for them; the
 * others use add_module. A new module with hooks belongs at the place where those hooks should
 * run, not simply at the end.
 */
#include "content/modules.h"

#include "flow/dont_destroy_on_load.h"
#include "gameplay/game_manager.h"
#include "menus/level_selection.h"
#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics_world.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/vehicle_controller_settings.h"
#include "promo/promo_rotation.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace pitlane::content {

void install_modules(Runtime& runtime) {
  // Packages; the order of those with hooks is the order of their hooks inside a phase.
  runtime.add_module<HttpClient>();
  // Swapping this with SplashAds would change which of the two advert timers moves first in a
  // frame.
  runtime.add_module<AdsManager>();
  runtime.add_module<SplashAds>();
  runtime.add_module<PhysicsWorld>();
  runtime.add_module<Tweens>();
  runtime.add_module<UiSystem>();
  runtime.add_module<ScreenWriter>();
  runtime.add_module_on_first_use<VehicleControllerSettings>();  // reads its style from the store
  runtime.add_module<DriveInput>();
  runtime.add_module<MinimapRecord>();
  // The game's statics.
  runtime.add_module_on_first_use<Preferences>();
  runtime.add_module<SelectedMode>();
  runtime.add_module<LevelSelectionInstance>();
  runtime.add_module<GameManagerInstance>();
  runtime.add_module<DontDestroyOnLoadStatics>();
  runtime.add_module<PromoRotation>();
}

}  // namespace pitlane::content
