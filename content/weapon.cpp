/*
 * One shot looks through the tagged soldiers and hits the nearest that carries a MissionTrigger.
 */
#include "content/weapon.h"

#include "content/mission_trigger.h"
#include "platform/engine/runtime.h"

namespace pitlane {

void Weapon::Fire() {
  Runtime& rt = runtime();
  GameObject* car = rt.find_with_tag("Car");
  if (car == nullptr) return;
  const Vec3 from = car->transform().position();
  MissionTrigger* target = nullptr;
  // Doubles as the range limit: with 30, soldiers at 25 and then 12 bring it to 12.
  float best = range;
  for (GameObject* soldier : rt.find_objects_with_tag("Soldier")) {
    auto* trigger = soldier->get_component<MissionTrigger>();
    const float d = (soldier->transform().position() - from).length();
    if (trigger != nullptr && d <= best) {
      best = d;
      target = trigger;
    }
  }
  if (target != nullptr) target->hit();
}

}  // namespace pitlane
