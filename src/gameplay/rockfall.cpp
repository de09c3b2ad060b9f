/*
 * Turns the held rock over to the physics simulation when the car enters; an unset rock and a rock
 * without a Rigidbody end in the same warning.
 */
#include "gameplay/rockfall.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

void rockfall::on_trigger_enter(Collider& other) {
  if (!other.game_object().compare_tag("Car")) return;
  Rigidbody* body = rock ? rock->get_component<Rigidbody>() : nullptr;
  if (body == nullptr) {
    runtime().log().warning("rockfall: " + name() + " has no rock with a Rigidbody to release");
    return;
  }
  body->is_kinematic = false;
  body->wake_up();
}

}  // namespace pitlane
