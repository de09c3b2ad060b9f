#pragma once
// MissionTrigger: a volume that counts as mission progress when the player's car drives into
// it — a soldier run down in the kill missions, the spot where the bomb is planted. It calls
// MissionDone on its level's mission and, when `once` is set, disappears.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class MissionAI;

class MissionTrigger : public Component {
 public:
  Ref<MissionAI> mission;
  bool once = true;

  void on_trigger_enter(Collider& other) override;
  // The car reached it, or the weapon hit it.
  void hit();
};

}  // namespace pitlane
