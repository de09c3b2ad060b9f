#pragma once
// endlevel: the goal of a level. The player's car ("Car") entering its trigger removes the
// goal's minimap marker, completes the level and deactivates the goal, so it fires once.
//
// Scene content: a trigger collider and a MinimapMarker on this object; the scene's
// GameManager receives the report through GameManager::instance(runtime()).

#include "platform/engine/component.h"

namespace pitlane {

class Collider;

class endlevel : public Component {
 public:
  void on_trigger_enter(Collider& other) override;
};

}  // namespace pitlane
