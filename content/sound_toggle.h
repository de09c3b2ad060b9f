#pragma once
// SoundToggle: the main menu's sound switch. Toggle flips the audio package's setting (kept in
// the store, so it holds across restarts) and the label shows the state every frame, so it is
// right also when the setting changed elsewhere.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Text;

class SoundToggle : public Component {
 public:
  Ref<Text> label;

  void Toggle();
  void update() override;
};

}  // namespace pitlane
