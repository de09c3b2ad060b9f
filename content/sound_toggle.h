#pragma once
// SoundToggle: the main menu's sound button. A press turns sound off or back on (the audio
// package keeps the choice) and the caption says which it is now.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Text;

class SoundToggle : public Component {
 public:
  Ref<Text> caption;

  void start() override;
  void Toggle();

 private:
  void show();
};

}  // namespace pitlane
