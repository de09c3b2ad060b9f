#pragma once
// SplashScene: sits on the first scene of the game and opens the main menu after a fixed wait.
// What the splash shows meanwhile is scene content; this component shows and checks nothing.

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace pitlane {

class SplashScene : public Component {
 public:
  // Scaled seconds the splash stays up.
  static constexpr float kWaitSeconds = 3.0f;

  void start() override;

 private:
  Routine lateStart();
};

}  // namespace pitlane
