/*
 * Flips the sound setting in the store and derives the label's caption from that same store,
 * keeping no copy of the state.
 */
#include "content/sound_toggle.h"

#include "platform/audio/sound_settings.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"

namespace pitlane {

void SoundToggle::Toggle() {
  Store& store = runtime().store();
  const bool on = !SoundSettings::sound_on(store);
  SoundSettings::set_sound_on(store, on);
  runtime().log().info(on ? "Sound on" : "Sound off");
  // Redraws at once instead of waiting for the next frame.
  update();
}

void SoundToggle::update() {
  if (!label) return;
  const char* caption = SoundSettings::sound_on(runtime().store()) ? "Sound: on" : "Sound: off";
  if (label->text != caption) label->text = caption;
}

}  // namespace pitlane
