#pragma once
// LoadingScene: the loading bar shown before every level. It measures no loading work: it is a
// fixed wait counted in physics steps (see the note in loading_scene.cpp), after which the
// gameplay scene is loaded in one step. Each visit starts a fresh component, so the bar starts
// again from the fill authored in the scene.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Image;

class LoadingScene : public Component {
 public:
  // The bar; its fill amount (kept within 0..1 by the image) is the progress.
  Ref<Image> loading;

  // Added to the fill on every physics step.
  static constexpr float kStep = 0.01f;

  void start() override;
  void fixed_update() override;

  // Scheduled 1 s after the gameplay load is asked for; it does nothing, and the scene change
  // removes this component before it would run.
  void LateStart() {}
};

}  // namespace pitlane
