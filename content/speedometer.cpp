/*
 * Each update keeps or finds again the car to follow, then turns its speed into a whole number for
 * the text and a fraction for the dial; without a car both go to zero.
 */
#include "content/speedometer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane {

void Speedometer::update() {
  CarController* car = car_.get();
  if (car == nullptr || !car->game_object().active_in_hierarchy()) {
    car = nullptr;
    for (GameObject* o : runtime().find_objects_with_tag("Car")) {
      if (auto* c = o->get_component<CarController>(); c != nullptr && c->enabled()) {
        car = c;
        break;
      }
    }
    car_ = car;
  }
  const float kmh = car != nullptr ? std::abs(car->speed_kmh()) : 0.0f;
  // Limited before rounding so the cast to int stays in range: 1200 shows as 999, infinity as 0.
  const int whole = static_cast<int>(std::lround(std::isfinite(kmh) ? std::min(kmh, 999.0f) : 0.0f));
  if (whole != shown_ && readout) {
    readout->text = std::to_string(whole);
    shown_ = whole;
  }
  if (dial) {
    const float top = car != nullptr ? std::max(car->max_speed_kmh, 1.0f) : 1.0f;
    dial->set_fill_amount(kmh / top);
  }
}

}  // namespace pitlane
