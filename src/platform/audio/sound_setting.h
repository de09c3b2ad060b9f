#pragma once
// SoundSetting: the player's choice of sound on or off, kept in the store under "SoundOn"
// (1 on, 0 off; on when the player never chose). The front end's mixer plays nothing while it
// is off; the game's sources keep their time either way, so turning sound back on picks up
// whatever is playing at that moment.

namespace pitlane {

class Store;

class SoundSetting {
 public:
  static constexpr const char* kKey = "SoundOn";

  [[nodiscard]] static bool on(const Store& store);
  // Writes the choice (saved with the frame's other writes).
  static void set(Store& store, bool on);
};

}  // namespace pitlane
