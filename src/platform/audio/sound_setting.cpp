/*
 * Stores the sound switch as an integer, reading any nonzero value as on.
 */
#include "platform/audio/sound_setting.h"

#include "platform/engine/store.h"

namespace pitlane {

bool SoundSetting::on(const Store& store) { return store.get_int(kKey, 1) != 0; }

void SoundSetting::set(Store& store, bool on) { store.set_int(kKey, on ? 1 : 0); }

}  // namespace pitlane
