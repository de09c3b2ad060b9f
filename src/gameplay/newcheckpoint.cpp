/*
 * Passes the car from this checkpoint to the next on contact; when no next one is set it logs a
 * warning, and this object still switches itself off.
 */
#include "gameplay/newcheckpoint.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/collider.h"

namespace pitlane {

void NEWCHECKPOINT::on_trigger_enter(Collider& other) {
  if (!other.game_object().compare_tag("Car")) return;
  MinimapMarker::remove_from(game_object());
  if (newcheckpoint) {
    newcheckpoint->set_active(true);
  } else {
    runtime().log().warning("NEWCHECKPOINT: " + name() + " has no next checkpoint to reveal");
  }
  game_object().set_active(false);
}

}  // namespace pitlane
