#include "gameplay/ambient/show_car.h"

#include "platform/engine/runtime.h"
#include "platform/minimap/minimap.h"

namespace pitlane {

void ShowCar::start() {
  GameObject& self = game_object();
  if (runtime().store().get_int(self.name(), 0) == 1) {
    // A map left unset in the scene leaves the minimap where it is; the car still stays.
    if (Minimap* minimap = map ? map->get_component<Minimap>() : nullptr) minimap->set_target(self);
  } else {
    self.set_active(false);
  }
  runtime().log().info(self.name() + " (GameObject)");
  runtime().log().info("ShowCar");
}

}  // namespace pitlane
