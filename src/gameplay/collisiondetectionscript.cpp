/*
 * Counts crashes from trigger contacts and lets the per-frame update act on the count, so the
 * contact handler itself neither draws the bar nor ends the run. Update reads the selected mode
 * afresh each frame and, in mode 2, maps the count to a bar fill and starts the delayed end. Two
 * routines share the component's flags: one re-arms the counter, the other reports the outcome.
 */
#include "gameplay/collisiondetectionscript.h"

#include <string>

#include "gameplay/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/selected_mode.h"

namespace pitlane {

namespace {

// Fill of the mode-2 health bar after `hits` hits; negative where the bar is left alone.
float health_fill(std::int32_t hits) {
  // Three hits leave 0.6 and six leave 0. Zero hits or a seventh give -1, which update takes as no
  // change.
  switch (hits) {
    case 1:
      return 0.85f;
    case 2:
      return 0.75f;
    case 3:
      return 0.6f;
    case 4:
      return 0.4f;
    case 5:
      return 0.2f;
    case 6:
      return 0.0f;
    default:
      return -1.0f;
  }
}

}  // namespace

void collisiondetectionscript::set_label(const char* prefix) {
  if (collision) collision->text = prefix + std::to_string(limit) + "/5";
}

void collisiondetectionscript::start() {
  const ModeFlags* flags = runtime().module<SelectedMode>().instance();
  // With no mode chosen the panel stays as authored; with both flags set the second test wins and
  // shows it.
  if (flags != nullptr && flags->m1 && parntimg) parntimg->set_active(false);
  if (flags != nullptr && flags->m2 && parntimg) parntimg->set_active(true);
  set_label(" ");
}

void collisiondetectionscript::update() {
  const ModeFlags* flags = runtime().module<SelectedMode>().instance();
  if (flags == nullptr) return;
  if (flags->m1 && Filled) Filled->set_fill_amount(1.0f);
  if (flags->m2) {
    const float fill = health_fill(limit);
    if (fill >= 0.0f && Filled) Filled->set_fill_amount(fill);
    if (limit == kFatalHits) {
      if (!game_over_started_) gameover();
      set_label(": ");
    }
  }
}

void collisiondetectionscript::on_trigger_enter(Collider& other) {
  runtime().log().info("enter");
  const GameObject& party = other.game_object();
  if (party.compare_tag("Player") || party.compare_tag("Car") || party.compare_tag("TrafficCar")) return;
  if (delay) {
    // Disarmed before the routine starts: contacts at 0, 1 and 2.5 s of game time count as two
    // hits.
    delay = false;
    ++limit;
    start_routine(rearm(kRearmSeconds));
  }
  runtime().app().vibrate();
}

Routine collisiondetectionscript::rearm(float seconds) {
  co_await wait_seconds(seconds);
  delay = true;
}

void collisiondetectionscript::gameover() {
  game_over_started_ = true;
  start_routine(delayed_game_over(kGameOverDelaySeconds));
}

Routine collisiondetectionscript::delayed_game_over(float seconds) {
  co_await wait_seconds(seconds);
  if (gamecontroller) {
    gamecontroller->GameOver();
  } else {
    runtime().log().warning("collisiondetectionscript: no game manager to report the game over to");
  }
  runtime().set_audio_paused(true);
  // When this report decided the run, the manager stops time 2 s after it, so running time here
  // does not undo that stop.
  runtime().set_time_scale(1.0f);
}

}  // namespace pitlane
