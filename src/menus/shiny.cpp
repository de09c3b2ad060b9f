/*
 * Runs an endless sweep by chaining tweens: each finished move resets the position and calls
 * animate() again, which draws a new delay.
 */
#include "menus/shiny.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/tween/tweens.h"

namespace pitlane {

void shiny::animate() {
  if (!shine) return;
  const float delay = runtime().random().range(mindelay, maxdelay);
  // Linked to this object too: the callback belongs to this component.
  runtime()
      .module<Tweens>()
      .move_local_x(shine->transform(), offset, speed)
      .set_ease(Ease::Linear)
      .set_delay(delay)
      .set_link(game_object())
      .on_complete([this] {
        // A shine that is gone ends the chain here, since nothing calls animate() again.
        if (!shine) return;
        Transform& t = shine->transform();
        Vec3 p = t.local_position();
        p.x = -offset;
        t.set_local_position(p);
        animate();
      });
}

}  // namespace pitlane
