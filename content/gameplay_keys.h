#pragma once
// GameplayKeys: the gameplay scene's keys that are not driving. Escape (which is also the phone's
// back button and a gamepad's Start) pauses while the in-level display shows with no briefing,
// tutorial prompt or end panel open, and resumes while the pause panel is open; otherwise it
// does nothing. R, and the "Reset" button through Reset(), put the player's car back at its last
// checkpoint while the in-level display shows.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;
class GameManager;

class GameplayKeys : public Component {
 public:
  Ref<GameManager> manager;
  Ref<GameObject> pnGamePlay;
  Ref<GameObject> pnPause;
  // Panels that take Escape away from the pause button: the briefing, the end panels.
  std::vector<Ref<GameObject>> blocking;
  std::vector<Ref<GameObject>> prompts;  // the tutorial's

  void update() override;
  void Reset();

 private:
  [[nodiscard]] bool any_open(const std::vector<Ref<GameObject>>& panels) const;
};

}  // namespace pitlane
