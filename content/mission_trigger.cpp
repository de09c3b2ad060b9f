/*
 * A contact tagged "Car" goes to hit(), which reports progress if the mission reference resolves,
 * then may deactivate its own object.
 */
#include "content/mission_trigger.h"

#include "gameplay/mission_ai.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace pitlane {

void MissionTrigger::on_trigger_enter(Collider& other) {
  if (other.game_object().tag() == "Car") hit();
}

void MissionTrigger::hit() {
  if (MissionAI* m = mission.get()) m->MissionDone();
  if (once) game_object().set_active(false);
}

}  // namespace pitlane
