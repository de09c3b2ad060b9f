/*
 * Moves the progress record between its fields and the store. Construction loads it once, and from
 * then on every setter ends in a Save of all twelve values. The mode accessors route a mode number
 * to one of three level and unlock pairs, writing through those setters, so each such call commits
 * too.
 */
#include "state/preferences.h"

#include "platform/engine/runtime.h"
#include "state/keys.h"

namespace pitlane {

// store_ has to be set before the body runs, because Load reads through it.
Preferences::Preferences(Runtime& runtime) : store_(&runtime.store()) { Load(); }

Preferences& Preferences::Instance() { return Runtime::current().module<Preferences>(); }

// The second argument is the value for a missing key, so an empty store gives level 1 and score 0,
// the same as the field initialisers.
void Preferences::Load() {
  const Store& s = *store_;
  _level = s.get_int(keys::kLevel, 1);
  _levelUnlock = s.get_int(keys::kLevelUnlock, 1);
  _levelm2 = s.get_int(keys::kLevelm2, 1);
  _levelUnlockm2 = s.get_int(keys::kLevelUnlockm2, 1);
  _levelm3 = s.get_int(keys::kLevelm3, 1);
  _levelUnlockm3 = s.get_int(keys::kLevelUnlockm3, 1);
  _score = s.get_int(keys::kScore, 0);
  _rateUs = s.get_int(keys::kRateUs, 1);
  _control = s.get_int(keys::kControl, 1);
  _SwordSelected = s.get_int(keys::kSwordSelected, 1);
  _Sword1Unlock = s.get_int(keys::kSword1Unlock, 0);
  _Sword2Unlock = s.get_int(keys::kSword2Unlock, 0);
}

void Preferences::Save() {
  Store& s = *store_;
  s.set_int(keys::kLevel, _level);
  s.set_int(keys::kLevelUnlock, _levelUnlock);
  s.set_int(keys::kLevelm2, _levelm2);
  s.set_int(keys::kLevelUnlockm2, _levelUnlockm2);
  s.set_int(keys::kLevelm3, _levelm3);
  s.set_int(keys::kLevelUnlockm3, _levelUnlockm3);
  s.set_int(keys::kScore, _score);
  s.set_int(keys::kRateUs, _rateUs);
  s.set_int(keys::kControl, _control);
  s.set_int(keys::kSwordSelected, _SwordSelected);
  s.set_int(keys::kSword1Unlock, _Sword1Unlock);
  s.set_int(keys::kSword2Unlock, _Sword2Unlock);
  (void)s.save();  // a failed commit is logged by the store and retried with the next save
}

// Load comes last: without it the fields would keep the old progress, and the next setter would
// write all of it back.
void Preferences::Reset() {
  store_->delete_all();
  (void)store_->save();
  Load();
}

std::int32_t Preferences::level_of_mode(int mode) const { return mode == 2 ? _levelm2 : mode == 3 ? _levelm3 : _level; }

void Preferences::set_level_of_mode(int mode, std::int32_t v) {
  if (mode == 2) {
    Levelm2(v);
  } else if (mode == 3) {
    Levelm3(v);
  } else {
    Level(v);
  }
}

std::int32_t Preferences::unlock_of_mode(int mode) const {
  return mode == 2 ? _levelUnlockm2 : mode == 3 ? _levelUnlockm3 : _levelUnlock;
}

void Preferences::set_unlock_of_mode(int mode, std::int32_t v) {
  if (mode == 2) {
    LevelUnlockm2(v);
  } else if (mode == 3) {
    LevelUnlockm3(v);
  } else {
    LevelUnlock(v);
  }
}

}  // namespace pitlane
