#pragma once
// MinimapMarker: an icon on the minimap at its object's position (goal, checkpoints, the car).

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace pitlane {

class GameObject;

class MinimapMarker : public Component {
 public:
  Sprite icon;
  Color color = Color::white();
  float size = 4.0f;  // world units across
  bool rotate_with_object = false;

  // Removes this marker at once (the object stays): the marker is gone from the map in this
  // very frame. The marker must not be used after the call.
  void remove();
  // Removes the marker on `object`, if it has one; returns whether it had.
  static bool remove_from(GameObject& object);
};

}  // namespace pitlane
