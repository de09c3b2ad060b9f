#pragma once
// lightonoff: one button switches four objects (lights and their glows) on and off together.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace pitlane {

class lightonoff : public Component {
 public:
  Ref<GameObject> one;
  Ref<GameObject> two;
  Ref<GameObject> r1;
  Ref<GameObject> r2;
  // The last switch made: 0 = off (the next press switches on), anything else = on.
  int a = 0;

  void onoff();
};

}  // namespace pitlane
