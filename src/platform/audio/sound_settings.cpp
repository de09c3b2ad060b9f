#include "platform/audio/sound_settings.h"

#include "platform/engine/store.h"

namespace pitlane {

bool SoundSettings::sound_on(const Store& store) { return store.get_int(kKey, 1) != 0; }

void SoundSettings::set_sound_on(Store& store, bool on) {
  store.set_int(kKey, on ? 1 : 0);
  // A failed commit leaves the write pending for the end-of-frame save, which logs it.
  (void)store.save();
}

}  // namespace pitlane
