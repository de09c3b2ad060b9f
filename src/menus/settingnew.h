#pragma once
// settingnew: the steering-settings panel of the main menu and the one steering choice it
// offers. The style lives in the vehicle package's settings object (for the rest of the
// process); nothing here is written to the store.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;
class VehicleControllerSettings;

class settingnew : public Component {
 public:
  // The vehicle package's settings object; the runtime's own when the scene leaves it unset.
  // A runtime service, so it outlives every scene.
  VehicleControllerSettings* controllerSettings = nullptr;
  // The steering-settings panel.
  Ref<GameObject> panel;

  void steering();       // shows the panel
  void closepanel();     // hides the panel
  void steeringwheel();  // selects the on-screen steering wheel
};

}  // namespace pitlane
