#pragma once
// PlayerFollower: a walking character that follows its target, once per physics step, until
// the first step that finds it near (within 3 units, or within 5 when it is out of range).
// From then on it only idles: isNear is never cleared. It falls only while following.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class CharacterController;
struct AnimationClip;

class PlayerFollower : public Component {
 public:
  Ref<CharacterController> controller;  // run time: the controller on this object
  Vec3 moveDirection{};                 // run time: world units per second
  float maxForwardSpeed = 6;            // multiplier of the forward motion
  float gravity = 20;                   // units per second squared
  std::shared_ptr<const AnimationClip> Idle;
  std::shared_ptr<const AnimationClip> Walk;
  Ref<GameObject> targetPlayer;  // its transform is what is followed
  int followRange = 20;          // units
  bool isNear = false;

  void start() override;
  void fixed_update() override;

 private:
  void play(const std::shared_ptr<const AnimationClip>& clip, bool loop);
};

}  // namespace pitlane
