/*
 * Runs a level from its opening to its outcome and on to the next scene. Outside callers report
 * through LevelComplete and GameOver; two flags settle which report wins, and the winner's routine
 * changes the panels and time, and on completion the stored progress. The buttons work on the same
 * panels and time scale, and hand the choice of level to the next scene through the stored
 * preferences.
 */
#include "gameplay/game_manager.h"

#include <string>

#include "gameplay/level_manager.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"
#include "state/coin_balance.h"
#include "state/keys.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace pitlane {

namespace {

void set_active(const Ref<GameObject>& object, bool active) {
  if (object) object->set_active(active);
}

bool mode_selected(Runtime& runtime, int mode) {
  const ModeFlags* flags = runtime.module<SelectedMode>().instance();
  return flags != nullptr && flags->mode(mode);
}

}  // namespace

Ref<GameManager> GameManager::instance(Runtime& runtime) { return runtime.module<GameManagerInstance>().ref; }
Ref<GameManager> GameManager::instance() { return instance(Runtime::current()); }

void GameManager::awake() {
  // awake runs before any start of the scene, so every trigger that starts sees this manager.
  runtime().module<GameManagerInstance>().ref = Ref<GameManager>(this);
}

void GameManager::start() {
  AdsManager& ads = runtime().module<AdsManager>();
  ads.hide_banner();
  ads.show_interstitial();
  runtime().set_audio_paused(false);
  set_active(pnPleaseWait, false);
  // An authored levelManager is kept; level_count repeats this search if none was found here.
  if (!levelManager) levelManager = runtime().find_object_of_type<LevelManager>();
}

void GameManager::LevelComplete() {
  if (isCompleted) return;
  // Set before the routine starts, so a second report arriving while it waits is turned away.
  isCompleted = true;
  runtime().log().info("Level Complete Fun");
  if (!isOver) start_routine(LevelCompleteRoutine());
}

void GameManager::GameOver() {
  if (isOver) return;
  isOver = true;
  runtime().log().info("Game Over Fun");
  if (!isCompleted) start_routine(GameOverRoutine());
}

std::int32_t GameManager::level_count(int mode) {
  if (!levelManager) levelManager = runtime().find_object_of_type<LevelManager>();
  if (!levelManager) {
    runtime().log().warning("GameManager: the scene has no LevelManager; mode " + std::to_string(mode) +
                            " is left as it is");
    // A negative count makes both callers skip the mode, so neither its progress nor nextButton
    // changes.
    return -1;
  }
  return levelManager->level_count(mode);
}

Routine GameManager::LevelCompleteRoutine() {
  Runtime& rt = runtime();
  rt.log().info("Level Complete");
  runtime().module<AdsManager>().show_interstitial();
  Preferences& prefs = runtime().module<Preferences>();
  for (int mode = 1; mode <= 3; ++mode) {
    if (!mode_selected(runtime(), mode)) continue;
    const std::int32_t n = level_count(mode);
    if (n < 0) continue;
    // With 5 levels: finishing 3 when 3 is the highest unlocked unlocks 4; replaying 2 then
    // changes nothing; finishing 5 leaves 5, since there is no sixth.
    if (prefs.level_of_mode(mode) == prefs.unlock_of_mode(mode) && prefs.unlock_of_mode(mode) < n) {
      prefs.set_unlock_of_mode(mode, prefs.unlock_of_mode(mode) + 1);
    }
    if (prefs.level_of_mode(mode) >= n) set_active(nextButton, false);
  }
  // A balance not stored yet counts as 0.
  coinss = rt.store().get_int(keys::kCoins, 0);
  rt.store().set_int(keys::kCoins, add_coins(coinss, kLevelReward));
  set_active(pnGamePlay, false);
  set_active(pnLevelComplete, true);
  rt.set_time_scale(0.0f);
  co_await wait_seconds(kAudioPauseSeconds);
  rt.set_audio_paused(true);
}

Routine GameManager::GameOverRoutine() {
  runtime().module<AdsManager>().show_interstitial();
  set_active(pnGameOver, true);
  set_active(pnGamePlay, false);
  co_await wait_seconds(kGameOverStopSeconds);
  runtime().set_time_scale(0.0f);
}

void GameManager::btn_Next() {
  Preferences& prefs = runtime().module<Preferences>();
  for (int mode = 1; mode <= 3; ++mode) {
    if (!mode_selected(runtime(), mode)) continue;
    const std::int32_t n = level_count(mode);
    // Level 4 of 5 becomes 5 and 5 stays 5, so this step cannot raise the number past the last
    // level. The LevelManager reads the stored number when the gameplay scene starts.
    if (n >= 0 && prefs.level_of_mode(mode) < n) prefs.set_level_of_mode(mode, prefs.level_of_mode(mode) + 1);
  }
  set_active(pnPleaseWait, true);
  runtime().load_scene(scenes::kLoadingScene);
}

// The stored level is left alone, so the LevelManager activates the same level again after
// loading.
void GameManager::btn_Replay() {
  set_active(pnPleaseWait, true);
  runtime().load_scene(scenes::kLoadingScene);
}

void GameManager::btn_MainMenu() {
  // Time must run again first: the wait in MainMenuRoutine counts game time and would not end at
  // scale 0.
  runtime().set_time_scale(1.0f);
  start_routine(MainMenuRoutine());
}

Routine GameManager::MainMenuRoutine() {
  set_active(pnPleaseWait, true);
  co_await wait_seconds(kMenuDelaySeconds);
  runtime().load_scene(scenes::kMainMenu);
}

void GameManager::btn_pause() {
  runtime().module<AdsManager>().show_interstitial();
  // Waits in game time, such as the one between countdown ticks, hold from here until time runs
  // again.
  runtime().set_time_scale(0.0f);
  set_active(pnGamePlay, false);
  set_active(pnPause, true);
}

void GameManager::btn_resume() {
  runtime().set_time_scale(1.0f);
  set_active(pnGamePlay, true);
  set_active(pnPause, false);
}

}  // namespace pitlane
