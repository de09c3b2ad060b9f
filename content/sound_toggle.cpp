#include "content/sound_toggle.h"

#include "platform/audio/sound_setting.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"

namespace pitlane {

void SoundToggle::start() { show(); }

void SoundToggle::Toggle() {
  Store& store = runtime().store();
  SoundSetting::set(store, !SoundSetting::on(store));
  show();
}

void SoundToggle::show() {
  if (caption) caption->text = SoundSetting::on(runtime().store()) ? "Sound: on" : "Sound: off";
}

}  // namespace pitlane
