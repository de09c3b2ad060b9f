#pragma once
// NEWCHECKPOINT: one checkpoint of a chain. The player's car ("Car") entering its trigger
// removes its minimap marker, reveals `newcheckpoint` (the next checkpoint or the goal) and
// deactivates this one. Only the current checkpoint of a chain is active.
//
// Scene content: a trigger collider and a MinimapMarker on this object; newcheckpoint is
// inactive as authored.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Collider;
class GameObject;

class NEWCHECKPOINT : public Component {
 public:
  Ref<GameObject> newcheckpoint;

  void on_trigger_enter(Collider& other) override;
};

}  // namespace pitlane
