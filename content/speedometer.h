#pragma once
// Speedometer: the HUD's speed readout. It follows the player's car (the active object tagged
// "Car" that drives) and shows its speed as a number and as a dial filled to the share of the
// car's top speed. The text is rewritten only when the shown number changes.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Text;
class Image;
class CarController;

class Speedometer : public Component {
 public:
  Ref<Text> readout;  // the number in km/h
  Ref<Image> dial;    // a filled image: empty at rest, full at the car's top speed

  void update() override;

 private:
  Ref<CarController> car_;  // looked up again only when the one followed is gone or hidden
  int shown_ = -1;
};

}  // namespace pitlane
