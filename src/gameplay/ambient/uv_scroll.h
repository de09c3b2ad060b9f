#pragma once
// UvScroll: scrolls its renderer's main texture with game time (a moving road or river).
// The offset is worked out from the scaled time since start every frame rather than added up,
// so it stands still at time scale 0 and never drifts.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Renderer;

class UvScroll : public Component {
 public:
  float scrollSpeed_u = 0.5f;  // texture-coordinate units per second along u
  float scrollSpeed_v = 0.5f;  // along v
  Ref<Renderer> rend;          // run time: the renderer on this object

  void start() override;
  void update() override;
};

}  // namespace pitlane
