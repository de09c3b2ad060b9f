#pragma once
// shiny: a light sweep across a UI element, forever. Each cycle waits a random pause (uniform in
// mindelay..maxdelay), moves the shine's local x to `offset` in `speed` seconds (linear), then
// puts it back at -offset at once and starts the next cycle. The first sweep starts from the
// authored position; y and z are never touched. The sweep ends with its object (or the
// shine's).

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;

class shiny : public Component {
 public:
  // The shine graphic whose transform is moved.
  Ref<GameObject> shine;
  float offset = 0;
  float speed = 1;
  float mindelay = 0;
  float maxdelay = 0;

  void start() override { animate(); }
  // Starts one sweep cycle; the cycle starts the next one when it ends.
  void animate();
};

}  // namespace pitlane
