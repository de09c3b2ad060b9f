#include "gameplay/ambient/arrow1.h"

#include "platform/engine/transform.h"

namespace pitlane {

void arrow1::update() {
  if (!target) return;
  transform().look_at(target->transform().position(), Vec3::up());
}

}  // namespace pitlane
