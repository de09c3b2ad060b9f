#pragma once
// MissionAI: the rules of a level's mission. The kind decides what the mission adds to the
// run: a countdown (Mission2: 30 s, Mission4: 120 s) that loses the level when it runs out, a
// count of "Soldier" objects to kill (Mission3, Mission6), or a timed bomb (Mission5). Scene
// events that count as progress call MissionDone (in the kill kinds one call per kill); the
// outcome goes to the scene's GameManager, which ignores every report after the first.
//
// The countdown is a repeating invoke in scaled time, first tick 2 s after the start and then
// every second, so a briefing or pause that holds time at 0 holds the countdown too. It is
// never cancelled: a tick past zero repeats an ignored game over.
//
// Scene content: btnWeapon, moveJoystick, pnBlood (objects the kinds hide or show); txtTimer,
// whose parent object is the whole countdown display; carSpecialCollider (its object gets the
// message "Action" in Mission2); for Mission5 the templates timeBomb and explosion, the debris
// root explosionObjects, and active objects named "_Time_Bomb" and "_bombPlacingPosition" plus
// one tagged "Player".

#include <cstdint>

#include "gameplay/object_template.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace pitlane {

class Collider;
class GameManager;
class GameObject;
class Text;

enum class Mission : std::int32_t { Mission1 = 0, Mission2, Mission3, Mission4, Mission5, Mission6 };

class MissionAI : public Component {
 public:
  Mission mission = Mission::Mission1;
  std::int32_t enemiesToKill = 0;
  Ref<GameObject> btnWeapon;
  Ref<Collider> carSpecialCollider;
  Ref<Text> txtTimer;
  std::int32_t timer = 0;
  Ref<GameObject> moveJoystick;
  ObjectTemplate timeBomb;
  ObjectTemplate explosion;
  Ref<GameObject> explosionObjects;
  Ref<GameObject> pnBlood;
  // The bomb has been placed; it is placed at most once per scene load.
  bool once = false;

  void start() override;

  void MissionDone();
  // One countdown tick (the repeating invoke "timeClock").
  void timeClock();
  Routine placingBomb();

  static constexpr std::int32_t kMission2Seconds = 30;
  static constexpr std::int32_t kMission4Seconds = 120;
  static constexpr float kFirstTickSeconds = 2.0f;
  static constexpr float kTickSeconds = 1.0f;
  static constexpr float kCarSpecialSeconds = 0.5f;
  static constexpr float kFuseSeconds = 15.0f;
  static constexpr float kAftermathSeconds = 4.0f;
  // At this distance from the bomb or further the player survives it.
  static constexpr float kBlastRadius = 8.0f;
  static constexpr float kDebrisDrag = 1.0f;

 private:
  void start_countdown(std::int32_t seconds);
  void show_countdown();
  void set_active(const Ref<GameObject>& object, bool active);
  void report_complete();
  void report_game_over();
  // The scene's game manager at the moment of the call, or nullptr (logged).
  GameManager* game_manager();

  Ref<GameObject> placed_bomb_;
};

}  // namespace pitlane
