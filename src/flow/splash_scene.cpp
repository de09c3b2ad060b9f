/*
 * Starts a routine that suspends for the splash time and then asks for the main menu scene.
 */
#include "flow/splash_scene.h"

#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"

namespace pitlane {

void SplashScene::start() { start_routine(lateStart()); }

Routine SplashScene::lateStart() {
  co_await wait_seconds(kWaitSeconds);
  runtime().load_scene(scenes::kMainMenu);
}

}  // namespace pitlane
