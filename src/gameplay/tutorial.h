#pragma once
// Tutorial: nine prompts shown one after another on the first level of mode 1. Each step
// operation, bound in the scene to the control it teaches, hides its prompt and 1 s of game
// time later shows the next; after the ninth the mission is reported done. A step only acts
// when it is the current one and mode 1's stored level is 1; anything else is ignored, so
// stray presses and out-of-order controls change nothing.
//
// Scene content: tutorials holds the nine prompt objects in step order; an active MissionAI
// in the scene receives MissionDone when the last prompt is done.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace pitlane {

class GameObject;

class Tutorial : public Component {
 public:
  std::vector<Ref<GameObject>> tutorials;
  // The step the player is on: 0 to 8, then 9 once every prompt is done.
  std::int32_t count = 0;

  void start() override;

  void CharacterMove();
  void CharacterRotate();
  void PickUpCar();
  void GunAimSet();
  void ShootFire();
  void PlayerHealth();
  void MissionHelp();
  void MissionKey();
  void Radar();

  Routine WaitNextMessage(int t);

  static constexpr std::int32_t kSteps = 9;

 private:
  void step(std::int32_t k);
  void show_prompt(std::int32_t k, bool active);
};

}  // namespace pitlane
