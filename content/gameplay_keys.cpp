/*
 * Turns key presses into calls on the manager or the car, judging by which panels are active at
 * that moment and keeping no state of its own between updates.
 */
#include "content/gameplay_keys.h"

#include "gameplay/game_manager.h"
#include "platform/engine/runtime.h"
#include "platform/vehicle/car_recovery.h"

namespace pitlane {

bool GameplayKeys::any_open(const std::vector<Ref<GameObject>>& panels) const {
  for (const Ref<GameObject>& p : panels) {
    if (p && p->active_in_hierarchy()) return true;
  }
  return false;
}

void GameplayKeys::update() {
  const Input& in = runtime().input();
  GameManager* gm = manager.get();
  // Without a manager R does nothing either.
  if (gm == nullptr) return;
  const bool playing = pnGamePlay && pnGamePlay->active_in_hierarchy();
  if (in.get_key_down(KeyCode::Escape)) {
    // Tested first, so an open pause panel resumes even if the in-level display is still active.
    if (pnPause && pnPause->active_in_hierarchy()) {
      gm->btn_resume();
    } else if (playing && !any_open(blocking) && !any_open(prompts)) {
      gm->btn_pause();
    }
  }
  if (in.get_key_down(KeyCode::R) && playing) Reset();
}

void GameplayKeys::Reset() {
  // An unset panel lets the reset through here, whereas update() counts it as not playing.
  if (pnGamePlay && !pnGamePlay->active_in_hierarchy()) return;
  GameObject* car = runtime().find_with_tag("Car");
  if (car == nullptr) return;
  if (auto* recovery = car->get_component<CarRecovery>()) recovery->reset_now();
}

}  // namespace pitlane
