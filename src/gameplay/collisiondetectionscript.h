#pragma once
// collisiondetectionscript: the vehicle's damage. Every trigger contact of its object with
// something not tagged "Player", "Car" or "TrafficCar" vibrates the device; an armed contact
// also counts a hit and disarms the counter for 2 s of game time, so one crash that scrapes
// along a wall is one hit. In mode 2 the hits drain the health bar and the sixth ends the run
// 0.75 s later; in modes 1 and 3 they are only counted.
//
// While the count stays 6 only the first delayed game over is started: later ones could only
// repeat an ignored report, pause the already paused audio and restart stopped time.
//
// Scene content: collision (the damage label), parntimg (the health bar's parent), Filled (the
// health bar, authored full) and gamecontroller (the scene's GameManager).

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace pitlane {

class Collider;
class GameManager;
class GameObject;
class Image;
class Text;

class collisiondetectionscript : public Component {
 public:
  Ref<Text> collision;
  Ref<GameObject> parntimg;
  Ref<Image> Filled;
  Ref<GameManager> gamecontroller;
  // Armed: the next contact counts as a hit.
  bool delay = true;
  // Hits counted so far.
  std::int32_t limit = 0;

  void start() override;
  void update() override;
  void on_trigger_enter(Collider& other) override;

  // Starts one delayed game over (0.75 s of game time).
  void gameover();

  static constexpr float kRearmSeconds = 2.0f;
  static constexpr float kGameOverDelaySeconds = 0.75f;
  static constexpr std::int32_t kFatalHits = 6;

 private:
  Routine rearm(float seconds);
  Routine delayed_game_over(float seconds);
  void set_label(const char* prefix);

  bool game_over_started_ = false;
};

}  // namespace pitlane
