#pragma once
// arrow1: a guide arrow that faces its target every frame, keeping the world's up as up.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace pitlane {

class arrow1 : public Component {
 public:
  Ref<GameObject> target;  // its transform is what the arrow faces

  void update() override;
};

}  // namespace pitlane
