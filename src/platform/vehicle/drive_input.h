#pragma once
// DriveInput: what the on-screen controls ask of the player's car, a runtime module
// (runtime.module<DriveInput>()). The active control style writes it every frame; every
// CarController with player_input adds it to the keyboard and the gamepad axes.
//
// movement_control is the scene's movement control (the parent of the styles' controls).
// While it is hidden, player cars take no throttle or steering from any input at all, so a
// level that hides it plays the same on every device. Unset (scenes without on-screen
// controls, tests) nothing is held back.

#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace pitlane {

struct DriveInput {
  float steer = 0;     // -1 (full left) .. 1 (full right)
  float throttle = 0;  // -1..1; negative brakes while rolling forward, then reverses
  bool handbrake = false;
  Ref<GameObject> movement_control;

  [[nodiscard]] bool movement_held_back() const { return movement_control && !movement_control->active_self(); }
  void clear() {
    steer = 0;
    throttle = 0;
    handbrake = false;
  }
};

}  // namespace pitlane
