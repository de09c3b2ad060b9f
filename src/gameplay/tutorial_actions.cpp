/*
 * Polls the car every frame and turns a driving action into the matching Tutorial call. update()
 * checks that the current prompt is visible and a car is found, resets its watch when the prompt
 * changes, then tests that step's condition. A hidden prompt or missing car drops the watch, so
 * the next showing starts over.
 */
#include "gameplay/tutorial_actions.h"

#include <cmath>

#include "gameplay/tutorial.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane {

void TutorialActions::fired() {
  // Kept until the next update() tests it; presses made while prompt 4 is not being watched do not
  // count.
  if (watching_ == 4) fire_ = true;
}

void TutorialActions::update() {
  Tutorial* t = tutorial.get();
  if (t == nullptr) return;
  const int k = t->count;
  const bool shown = k >= 0 && k < kActionSteps && static_cast<std::size_t>(k) < t->tutorials.size() &&
                     t->tutorials[static_cast<std::size_t>(k)] &&
                     t->tutorials[static_cast<std::size_t>(k)]->active_in_hierarchy();
  if (!shown) {
    watching_ = -1;
    return;
  }
  if (!car_ || !car_->active_in_hierarchy()) car_ = runtime().find_with_tag("Car");
  GameObject* car_object = car_.get();
  const CarController* car = car_object != nullptr ? car_object->get_component<CarController>() : nullptr;
  if (!shown || car == nullptr) {
    watching_ = -1;
    return;
  }
  if (watching_ != k) {
    watching_ = k;
    done_ = false;
    fire_ = false;
    start_ = car_object->transform().position();
  }
  if (done_) return;
  bool did = false;
  switch (k) {
    case 0:
      // Measures progress along the car's current heading: 3 m ahead and 4 m sideways gives 3, and
      // reversing gives a negative value.
      did = dot(car_object->transform().position() - start_, car_object->transform().forward()) >= drive_distance;
      break;
    case 1:
      did = std::fabs(car->steer()) > 0.5f;
      break;
    case 2:
      // A pulled handbrake rules this out, since that action belongs to prompt 3.
      did = !car->handbrake() && (car->brake() > 0.5f || car->throttle() < -0.5f);
      break;
    case 3:
      did = car->handbrake();
      break;
    case 4:
      did = fire_;
      break;
    default:
      break;
  }
  if (!did) return;
  done_ = true;
  using Step = void (Tutorial::*)();
  constexpr Step kSteps[kActionSteps] = {&Tutorial::CharacterMove, &Tutorial::CharacterRotate, &Tutorial::PickUpCar,
                                         &Tutorial::GunAimSet, &Tutorial::ShootFire};
  (t->*kSteps[k])();
}

}  // namespace pitlane
