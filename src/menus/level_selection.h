#pragma once
// LevelSelection: the level-selection screen, and the holder of the selected mode.
//
// The player opens one of three mode panels and presses an unlocked level. The choice goes to
// two places: the level number into the progress record (saved at once, before any wait) and
// the mode into the flags m1, m2, m3. One second later the loading scene opens.
//
// Creating a component starts a fresh mode record (all flags false) and makes this component
// `instance`. The flags live in that record, so the gameplay scene still reads them (through
// SelectedMode) after this component's scene is gone. Within a visit a flag only goes from
// false to true.
//
// Scene content: exactly one LevelSelection per scene (the level buttons set the flags of the
// component they are bound to). Each level button of modes 2 and 3 has a direct child "lockm2"
// or "lockm3" carrying an Image, active as authored. Mode-1 buttons get no lock pass: they stay
// exactly as authored.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/engine/texture.h"
#include "state/selected_mode.h"

namespace pitlane {

class AudioClip;
class AudioSource;
class Button;
class GameObject;

class LevelSelection;

// The game's static LevelSelection.instance, a runtime module (tests false once destroyed).
struct LevelSelectionInstance {
  Ref<LevelSelection> ref;
};

class LevelSelection : public Component {
 public:
  LevelSelection();

  // The LevelSelection created most recently in this process; tests false once it is destroyed
  // (the flags themselves stay readable through SelectedMode::get().instance()).
  static Ref<LevelSelection> instance();

  void awake() override;
  void start() override;

  ModeFlags& flags() { return *flags_; }
  bool& m1;
  bool& m2;
  bool& m3;

  // --- set by the scene -------------------------------------------------------------------
  Ref<GameObject> mode1;
  Ref<GameObject> mode2;
  Ref<GameObject> mode3;
  // Level buttons of each mode; element j is level j+1.
  std::vector<Ref<Button>> levels;
  std::vector<Ref<Button>> levelsm2;
  std::vector<Ref<Button>> levelsm3;
  // The one lock picture of every locked level of a mode, or (multipleLocks) one per level:
  // element j belongs to level j+1.
  Sprite lockSprite;
  Sprite lockSpritem2;
  Sprite lockSpritem3;
  bool multipleLocks = false;
  std::vector<Sprite> multipleLockSprite;
  std::vector<Sprite> multipleLockSpritem2;
  std::vector<Sprite> multipleLockSpritem3;
  // Carried for the scene's click sounds; the screen itself plays nothing through it.
  std::shared_ptr<AudioClip> BtnClickClip;

  // Added to this object when the scene loads.
  Ref<AudioSource> srcBtnClick;

  // --- button operations --------------------------------------------------------------------
  // Choose level `levelNum` of mode 1, 2 or 3: set the mode's flag, store the level (which
  // saves the record), and 1 s of scaled time later load the loading scene. Every press starts
  // its own wait; none is cancelled by a later press.
  void btnSelectLevel(int levelNum);
  void btnSelectLevelm2(int levelNumm2);
  void btnSelectLevelm3(int levelNumm3);
  // Open one mode panel and close the other two.
  void modeone();
  void modetwo();
  void modethree();
  // Closes the mode-1 panel only; the others stay as they are.
  void btn_back12();
  // Back to the car shop, at once.
  void btn_back();

  static constexpr float kLoadDelaySeconds = 1.0f;

 private:
  explicit LevelSelection(ModeFlags& flags);

  Routine LoadLoading();
  void lock_pass(int mode, const std::vector<Ref<Button>>& buttons, std::string_view lock_child,
                 const std::vector<Sprite>& multiple, const Sprite& single);
  void choose(int mode, int level);

  ModeFlags* flags_;
};

}  // namespace pitlane
