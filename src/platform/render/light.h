#pragma once
// Light: a light source for the front end. Switched with Component::set_enabled (or its
// object's activation); the headless game only keeps the values.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;       // point and spot lights, world units
  float spot_angle = 30.0f;  // degrees
  // Directional lights: the light of the sky on every surface, whatever way it faces.
  Color ambient{0.5f, 0.52f, 0.56f, 1};
};

}  // namespace pitlane
