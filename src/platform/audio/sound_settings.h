#pragma once
// SoundSettings: the player's sound switch, kept by the audio package in the store under
// "Sound" (1 on, 0 off; on when absent), so it holds across restarts. Off silences the whole
// mix, music included; the game itself runs on unchanged (sources keep their time), so turning
// sound back on brings back what is playing at that moment.

namespace pitlane {

class Store;

class SoundSettings {
 public:
  static constexpr const char* kKey = "Sound";

  [[nodiscard]] static bool sound_on(const Store& store);
  // Writes the key and commits it at once: a phone may kill the game right after the tap.
  static void set_sound_on(Store& store, bool on);
};

}  // namespace pitlane
