#pragma once
// SkidMarks: the tyre marks a car leaves where it slides, on the car's object. Each wheel that
// touches the ground while its tyre slides (TyreSlip: a handbrake turn, locked brakes, cornering
// beyond grip) lays a continuous dark strip under it, on the ground it rolls on and a hair
// above it; on soft ground the strip is the rut that ground shows (darker grass and earth,
// packed snow). A strip starts once the slide is fast enough and ends when grip returns.
//
// The marks stay where they were laid: they belong to a scene-root object ("SkidMarks") that
// the first slide makes and the car's destruction takes along. They fade out in scaled time, so
// a paused game holds them. One ring of segments per car bounds them (SkidRing).

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/vehicle/car_controller.h"

namespace pitlane {

class GameObject;
class Renderer;
class Rigidbody;
class SkidRing;
struct Mesh;

class SkidMarks : public Component {
 public:
  SkidMarks();
  ~SkidMarks() override;

  Ref<CarController> car;  // the object's own when not set
  int capacity = 768;      // segments of the ring
  float lifetime = 30.0f;  // seconds a mark lies
  float fade_seconds = 12.0f;
  // Tyre slip (m/s) at which a strip starts and below which it ends: the gap keeps a tyre on the
  // edge of its grip from laying dashes. From slide_full on a mark is at its darkest.
  float slide_on = 2.5f;
  float slide_off = 1.5f;
  float slide_full = 7.0f;

  void update() override;
  void on_destroy() override;

  // Whether wheel i is laying a strip now.
  [[nodiscard]] bool marking(int wheel) const;
  // The marks so far (nullptr until the first slide).
  [[nodiscard]] const SkidRing* ring() const { return ring_.get(); }
  [[nodiscard]] const Renderer* renderer() const;

 private:
  void make_marks();

  std::unique_ptr<SkidRing> ring_;
  std::shared_ptr<Mesh> mesh_;
  Ref<GameObject> marks_;
  Ref<Rigidbody> body_;  // the car's, found once
  bool marking_[CarController::kWheelCount] = {};
  float since_written_ = 0;  // seconds of fading since the mesh was last written
};

}  // namespace pitlane
