#pragma once
// arrow1: a guide arrow that faces its target every frame, keeping the world's up as up.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class arrow1 : public Component {
 public:
  Ref<GameObject> target;  // its transform is what the arrow faces

  void update() override;

 private:
  // Where it last turned from and to, and the turn it was left with (its own and in the world,
  // which a turn of its parent changes): while all hold, a new turn would be that very one (a
  // gate's arrow and the gate it points to stand still).
  bool faced_ = false;
  Vec3 faced_from_{};
  Vec3 faced_to_{};
  Quat faced_local_{};
  Quat faced_world_{};
};

}  // namespace pitlane
