#pragma once
// GameManager: the controller of one level run. It owns the run's panels, decides the outcome
// (level complete or game over, whichever is reported first, each at most once) and carries
// out what follows it; its button operations pause, resume and leave the run.
//
// Outcome reports are safe to repeat: the first outcome starts its routine, a different one
// reported later is only logged, and a repeat of the same one is ignored. Hazards, the goal
// and the missions rely on that and report freely.
//
// Level complete: unlock the next level of the mode (only when the completed level was the
// highest unlocked one), hide nextButton at the last level, +500 "Coins" (no explicit save),
// swap the panels and stop time at once. Game over: show its panel at once and stop time 2 s
// of game time later, so the wreck can still be seen settling.
//
// Scene content: the six panel objects (pnGamePlay carries the pause button, pnPause the
// resume button, pnLevelComplete the nextButton); levelManager may be left empty, the scene's
// LevelManager is then found at start. Buttons bind btn_pause, btn_resume, btn_Next,
// btn_Replay, btn_MainMenu and btn_moreFun.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace pitlane {

class GameObject;
class LevelManager;

class GameManager;

// The game's static GameManager.instance, a runtime module: it tests false once its scene is
// gone, so nothing reads a manager that no longer exists.
struct GameManagerInstance {
  Ref<GameManager> ref;
};

class GameManager : public Component {
 public:
  Ref<GameObject> pnLevelComplete;
  Ref<GameObject> pnGamePlay;
  Ref<GameObject> pnGameOver;
  Ref<GameObject> pnPause;
  Ref<GameObject> nextButton;
  Ref<GameObject> pnPleaseWait;
  Ref<LevelManager> levelManager;
  // The coin balance read just before the level-complete award.
  std::int32_t coinss = 0;
  bool isCompleted = false;
  bool isOver = false;

  // The game manager created most recently in this process; tests false once its scene is gone.
  static Ref<GameManager> instance(Runtime& runtime);
  static Ref<GameManager> instance();  // of the current runtime, where no runtime is at hand

  void awake() override;
  void start() override;

  void LevelComplete();
  void GameOver();

  void btn_pause();
  void btn_resume();
  void btn_Next();
  void btn_Replay();
  void btn_MainMenu();
  void btn_moreFun() {}

  static constexpr std::int32_t kLevelReward = 500;
  static constexpr float kGameOverStopSeconds = 2.0f;
  static constexpr float kAudioPauseSeconds = 2.0f;
  static constexpr float kMenuDelaySeconds = 0.5f;

 private:
  Routine LevelCompleteRoutine();
  Routine GameOverRoutine();
  Routine MainMenuRoutine();
  // The number of levels of a mode, or -1 (logged) when the scene has no LevelManager.
  std::int32_t level_count(int mode);
};

}  // namespace pitlane
