/*
 * Moves the player through the prompts with a single counter. Each public operation passes its
 * fixed number to step(), which compares it with count, hides that prompt, advances count and
 * starts a timed routine. The routine shows whichever prompt count names when it wakes, or reports
 * the mission done.
 */
#include "gameplay/tutorial.h"

#include <string>

#include "gameplay/mission_ai.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "state/preferences.h"

namespace pitlane {

void Tutorial::start() {
  count = 0;
  show_prompt(0, true);
}

void Tutorial::show_prompt(std::int32_t k, bool active) {
  if (k >= 0 && static_cast<std::size_t>(k) < tutorials.size() && tutorials[static_cast<std::size_t>(k)]) {
    tutorials[static_cast<std::size_t>(k)]->set_active(active);
  } else {
    runtime().log().warning("Tutorial: prompt " + std::to_string(k) + " is missing from the scene");
  }
}

void Tutorial::step(std::int32_t k) {
  if (runtime().module<Preferences>().Level() != 1 || count != k) return;
  show_prompt(k, false);
  // Advanced before the wait, so a second press of the same control no longer matches: after
  // step(3) hides its prompt, count is already 4.
  count = k + 1;
  start_routine(WaitNextMessage(1));
}

Routine Tutorial::WaitNextMessage(int t) {
  co_await wait_seconds(static_cast<float>(t));
  if (count == kSteps) {
    if (MissionAI* mission = runtime().find_object_of_type<MissionAI>()) {
      mission->MissionDone();
    } else {
      runtime().log().warning("Tutorial: no active MissionAI to report the finished tutorial to");
    }
  } else {
    show_prompt(count, true);
  }
}

void Tutorial::CharacterMove() {
  runtime().log().info("First Click" + std::to_string(runtime().module<Preferences>().Level()));
  step(0);
}
void Tutorial::CharacterRotate() { step(1); }
void Tutorial::PickUpCar() { step(2); }
void Tutorial::GunAimSet() { step(3); }
void Tutorial::ShootFire() { step(4); }
void Tutorial::PlayerHealth() { step(5); }
void Tutorial::MissionHelp() { step(6); }
void Tutorial::MissionKey() { step(7); }
void Tutorial::Radar() { step(8); }

}  // namespace pitlane
