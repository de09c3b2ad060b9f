/*
 * Closes a level at its goal, handling the marker and the report before the goal switches itself
 * off.
 */
#include "gameplay/endlevel.h"

#include "gameplay/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/physics/collider.h"

namespace pitlane {

void endlevel::on_trigger_enter(Collider& other) {
  if (!other.game_object().compare_tag("Car")) return;
  MinimapMarker::remove_from(game_object());
  if (Ref<GameManager> manager = GameManager::instance(runtime())) {
    manager->LevelComplete();
  } else {
    runtime().log().warning("endlevel: no game manager to report the level complete to");
  }
  // Reached without a manager too, so the goal closes even when nobody received the report.
  game_object().set_active(false);
}

}  // namespace pitlane
