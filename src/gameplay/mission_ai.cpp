/*
 * Sets up one mission at scene start and turns later events into one of two reports. Progress and
 * countdown ticks arrive through MissionDone and timeClock, which report to a manager looked up at
 * that moment. The bomb mission instead runs as a single routine with two waits, fuse and
 * aftermath, and decides the outcome from the player's distance at the end. References kept across
 * those waits are tested again before use.
 */
#include "gameplay/mission_ai.h"

#include <string>

#include "gameplay/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"

namespace pitlane {

namespace {

// Every active object of the hierarchy under `root`, the root included, depth first.
void collect_active(GameObject& root, std::vector<Ref<GameObject>>& out) {
  // An inactive object cuts off its whole branch, since nothing below it can be active in the
  // hierarchy.
  if (!root.active_in_hierarchy()) return;
  out.emplace_back(root);
  for (Transform* child : root.transform().children()) collect_active(child->game_object(), out);
}

}  // namespace

void MissionAI::set_active(const Ref<GameObject>& object, bool active) {
  if (object) object->set_active(active);
}

void MissionAI::start() {
  switch (mission) {
    case Mission::Mission1:
      break;
    case Mission::Mission2:
      set_active(btnWeapon, false);
      start_countdown(kMission2Seconds);
      invoke(
          "carSpecial",
          [this] {
            // The collider is tested when the call fires, so one that went away in the meantime is
            // skipped.
            runtime().log().info("car special assigning");
            if (carSpecialCollider) carSpecialCollider->game_object().send_message("Action", Receiver::optional);
          },
          kCarSpecialSeconds);
      break;
    case Mission::Mission3:
      // The count is fixed here; soldiers that appear later do not add to it.
      enemiesToKill = static_cast<std::int32_t>(runtime().find_objects_with_tag("Soldier").size());
      set_active(moveJoystick, false);
      break;
    case Mission::Mission4:
      start_countdown(kMission4Seconds);
      break;
    case Mission::Mission5:
      set_active(btnWeapon, false);
      break;
    case Mission::Mission6:
      enemiesToKill = static_cast<std::int32_t>(runtime().find_objects_with_tag("Soldier").size());
      break;
  }
}

void MissionAI::show_countdown() {
  Transform* display = txtTimer ? txtTimer->transform().parent() : nullptr;
  if (display != nullptr) {
    display->game_object().set_active(true);
  } else {
    runtime().log().warning("MissionAI: the countdown label has no display to show");
  }
}

void MissionAI::start_countdown(std::int32_t seconds) {
  show_countdown();
  timer = seconds;
  // The display reads the full time from the moment it appears, not a blank until the first tick.
  if (txtTimer) txtTimer->text = std::to_string(timer);
  // Mission2 shows 30 until the tick at 2 s makes it 29; it reaches 0 and reports the loss at 31 s
  // of game time.
  invoke_repeating(
      "timeClock", [this] { timeClock(); }, kFirstTickSeconds, kTickSeconds);
}

void MissionAI::timeClock() {
  // Wraps instead of overflowing if a scene left a countdown ticking for 68 years.
  timer = static_cast<std::int32_t>(static_cast<std::uint32_t>(timer) - 1u);
  if (txtTimer) txtTimer->text = std::to_string(timer);
  if (timer <= 0) report_game_over();
}

GameManager* MissionAI::game_manager() {
  // Searched anew for each report, so no pointer is held between calls.
  GameManager* manager = runtime().find_object_of_type<GameManager>();
  if (manager == nullptr) runtime().log().warning("MissionAI: no active GameManager to report the outcome to");
  return manager;
}

void MissionAI::report_complete() {
  if (GameManager* manager = game_manager()) manager->LevelComplete();
}

void MissionAI::report_game_over() {
  if (GameManager* manager = game_manager()) manager->GameOver();
}

void MissionAI::MissionDone() {
  switch (mission) {
    case Mission::Mission1:
    case Mission::Mission4:
      report_complete();
      break;
    case Mission::Mission2:
      report_complete();
      runtime().log().info("Mission DOne");
      break;
    case Mission::Mission3:
    case Mission::Mission6:
      // Kills past the last one keep counting down harmlessly; a wrap would need 2^31 of them.
      if (enemiesToKill > INT32_MIN) --enemiesToKill;
      // With three soldiers the calls leave 2, 1 and 0, and the third completes. With none
      // counted, the first call makes -1 and completes at once.
      if (enemiesToKill <= 0) {
        report_complete();
        runtime().log().info("Mission DOne");
      }
      break;
    case Mission::Mission5:
      start_routine(placingBomb());
      break;
  }
}

Routine MissionAI::placingBomb() {
  if (once) co_return;
  // Set before the waits, so a second MissionDone during the fuse starts a routine that ends at
  // once.
  once = true;
  Runtime& rt = runtime();
  Log& log = rt.log();

  if (GameObject* shown_bomb = rt.find("_Time_Bomb")) {
    shown_bomb->set_active(false);
  } else {
    log.warning("MissionAI: no active object named \"_Time_Bomb\" to hide");
  }
  GameObject* point = rt.find("_bombPlacingPosition");
  if (point == nullptr) {
    // Without a placing point there is nowhere to put the bomb: the mission stays open.
    log.warning("MissionAI: no active object named \"_bombPlacingPosition\"; the bomb is not placed");
    co_return;
  }
  // The raw pointer must not be used after a wait; this reference can be tested for an object that
  // has gone.
  Ref<GameObject> placing(point);
  // Kept in case the point goes away while the fuse burns.
  Vec3 position = point->transform().position();
  Quat rotation = point->transform().rotation();

  if (timeBomb.empty()) {
    log.warning("MissionAI: no bomb template to place; the fuse burns all the same");
  } else {
    GameObject& bomb = timeBomb.instantiate(rt, position, rotation);
    // Gives the bomb unit scale whatever scale its template carries.
    bomb.transform().set_local_scale({1, 1, 1});
    placed_bomb_ = Ref<GameObject>(bomb);
  }

  co_await wait_seconds(kFuseSeconds);

  // The explosion follows a point that moved during the fuse; if the point is gone, the saved
  // place serves.
  if (placing) {
    position = placing->transform().position();
    rotation = placing->transform().rotation();
  }
  if (explosion.empty()) {
    log.warning("MissionAI: no explosion template; the bomb goes off unseen");
  } else {
    explosion.instantiate(rt, position, rotation);
  }
  // The bomb that went off does not stay lying in the crater.
  if (placed_bomb_) rt.destroy(*placed_bomb_);
  if (explosionObjects) {
    std::vector<Ref<GameObject>> debris;
    // Pieces are gathered before any body is added, so the walk does not run over objects being
    // changed. Inactive pieces stay as they are.
    collect_active(*explosionObjects, debris);
    for (const Ref<GameObject>& piece : debris) {
      if (!piece) continue;
      Rigidbody* body = piece->get_component<Rigidbody>();
      // A piece that already has a body keeps it, and only its drag changes.
      if (body == nullptr) body = &piece->add_component<Rigidbody>();
      body->drag = kDebrisDrag;
    }
  }

  // The distance is measured after this wait, so the player has 15 + 4 = 19 s of game time to get
  // clear.
  co_await wait_seconds(kAftermathSeconds);

  if (placing) position = placing->transform().position();
  GameObject* player = rt.find_with_tag("Player");
  if (player == nullptr) {
    log.warning("MissionAI: no active object tagged \"Player\" when the bomb went off; the mission stays open");
    co_return;
  }
  // The test is strict: 7.9 loses and exactly 8 completes.
  if (distance(player->transform().position(), position) < kBlastRadius) {
    set_active(pnBlood, true);
    report_game_over();
  } else {
    report_complete();
  }
}

}  // namespace pitlane
