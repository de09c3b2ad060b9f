/*
 * Destroys marker components at once through the runtime, either directly or after looking one up
 * on an object.
 */
#include "platform/minimap/minimap_marker.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane {

void MinimapMarker::remove() { runtime().destroy_immediate(*this); }

bool MinimapMarker::remove_from(GameObject& object) {
  auto* marker = object.get_component<MinimapMarker>();
  if (marker == nullptr) return false;
  marker->remove();
  return true;
}

}  // namespace pitlane
