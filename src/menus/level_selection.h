#pragma once
// LevelSelection: the level-selection screen's component and the holder of the selected mode.
// Creating one starts a fresh mode record (all flags false) and makes it `instance`. The flags
// m1, m2, m3 live in that record, so the gameplay scene still reads them (through
// SelectedMode) after this component's scene is gone.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "state/selected_mode.h"

namespace pitlane {

class LevelSelection : public Component {
 public:
  LevelSelection();

  // The LevelSelection created most recently in this process; tests false once it is destroyed
  // (the flags themselves stay readable through SelectedMode::get().instance()).
  static Ref<LevelSelection> instance();

  void awake() override;

  ModeFlags& flags() { return *flags_; }
  bool& m1;
  bool& m2;
  bool& m3;

 private:
  explicit LevelSelection(ModeFlags& flags);
  ModeFlags* flags_;
};

}  // namespace pitlane
