#pragma once
// Preferences: the process-wide progress record. It mirrors twelve integer entries of the store
// and saves all twelve (and asks the store to commit) on every change, so the record and the
// store never disagree. Reached through Preferences::Instance(); created and loaded on first use,
// it lives as long as the runtime (the process).

#include <cstdint>

namespace pitlane {

class Runtime;
class Store;

class Preferences {
 public:
  explicit Preferences(Runtime& runtime);

  // The record of the current process; made (defaults, then Load) on first use.
  static Preferences& Instance();

  // Each value: read returns the field; write stores it and then runs Save.
  // One line per accessor keeps the twelve values readable as a table.
  // clang-format off
  [[nodiscard]] std::int32_t Level() const { return _level; }
  void Level(std::int32_t v) { _level = v; Save(); }
  [[nodiscard]] std::int32_t LevelUnlock() const { return _levelUnlock; }
  void LevelUnlock(std::int32_t v) { _levelUnlock = v; Save(); }
  [[nodiscard]] std::int32_t Levelm2() const { return _levelm2; }
  void Levelm2(std::int32_t v) { _levelm2 = v; Save(); }
  [[nodiscard]] std::int32_t LevelUnlockm2() const { return _levelUnlockm2; }
  void LevelUnlockm2(std::int32_t v) { _levelUnlockm2 = v; Save(); }
  [[nodiscard]] std::int32_t Levelm3() const { return _levelm3; }
  void Levelm3(std::int32_t v) { _levelm3 = v; Save(); }
  [[nodiscard]] std::int32_t LevelUnlockm3() const { return _levelUnlockm3; }
  void LevelUnlockm3(std::int32_t v) { _levelUnlockm3 = v; Save(); }
  [[nodiscard]] std::int32_t Score() const { return _score; }
  void Score(std::int32_t v) { _score = v; Save(); }
  [[nodiscard]] std::int32_t RateUs() const { return _rateUs; }
  void RateUs(std::int32_t v) { _rateUs = v; Save(); }
  [[nodiscard]] std::int32_t SwordSelected() const { return _SwordSelected; }
  void SwordSelected(std::int32_t v) { _SwordSelected = v; Save(); }
  [[nodiscard]] std::int32_t Sword1Unlock() const { return _Sword1Unlock; }
  void Sword1Unlock(std::int32_t v) { _Sword1Unlock = v; Save(); }
  [[nodiscard]] std::int32_t Sword2Unlock() const { return _Sword2Unlock; }
  void Sword2Unlock(std::int32_t v) { _Sword2Unlock = v; Save(); }
  [[nodiscard]] std::int32_t Control() const { return _control; }
  void Control(std::int32_t v) { _control = v; Save(); }
  // clang-format on

  // Level and highest unlocked level of mode 1, 2 or 3 (other modes: mode 1's).
  [[nodiscard]] std::int32_t level_of_mode(int mode) const;
  void set_level_of_mode(int mode, std::int32_t v);
  [[nodiscard]] std::int32_t unlock_of_mode(int mode) const;
  void set_unlock_of_mode(int mode, std::int32_t v);

  // Writes the twelve fields in catalogue order, then commits the store.
  void Save();
  // Erases every entry of the store (not only the record's), commits, then loads the defaults.
  void Reset();

 private:
  void Load();

  Store* store_;
  std::int32_t _level = 1;
  std::int32_t _levelUnlock = 1;
  std::int32_t _levelm2 = 1;
  std::int32_t _levelUnlockm2 = 1;
  std::int32_t _levelm3 = 1;
  std::int32_t _levelUnlockm3 = 1;
  std::int32_t _score = 0;
  std::int32_t _rateUs = 1;
  std::int32_t _SwordSelected = 1;
  std::int32_t _Sword1Unlock = 0;
  std::int32_t _Sword2Unlock = 0;
  std::int32_t _control = 1;
};

}  // namespace pitlane
