#pragma once
// TutorialActions: lets the tutorial's prompts that teach a driving action complete when the
// player does it, while that prompt shows: drive forward 5 m (prompt 0), steer left or right (1),
// brake (2), pull the handbrake (3), press Fire (4). Each calls that prompt's step operation once
// per showing (the step of prompt 0 logs a line on every call, so it is never called per frame).
// The prompts' own buttons keep working; the Tutorial's own guards decide what a call does.
//
// Scene content: `tutorial` is the level's Tutorial; the Fire button also calls fired().

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;
class Tutorial;

class TutorialActions : public Component {
 public:
  Ref<Tutorial> tutorial;
  float drive_distance = 5;  // metres forward that count as driving

  // The Fire button was pressed.
  void fired();

  void update() override;

  static constexpr int kActionSteps = 5;

 private:
  int watching_ = -1;  // the prompt whose action is being watched, -1 for none
  bool done_ = false;  // its step has been called in this showing
  bool fire_ = false;
  Vec3 start_{};
  Ref<GameObject> car_;  // looked up again only when gone or hidden
};

}  // namespace pitlane
