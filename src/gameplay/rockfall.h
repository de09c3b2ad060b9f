#pragma once
// rockfall: the car driving into this trigger releases `rock`, whose Rigidbody is kinematic
// (held in place) until then. Later contacts change nothing.
//
// Scene content: a trigger collider on this object; rock carries a kinematic Rigidbody.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Collider;
class GameObject;

class rockfall : public Component {
 public:
  Ref<GameObject> rock;

  void on_trigger_enter(Collider& other) override;
};

}  // namespace pitlane
