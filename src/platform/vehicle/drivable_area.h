#pragma once
// DrivableArea: the part of the world a car may drive in, as a rectangle on the ground plane
// (world x and z) and a floor height below which a car has fallen out of the world. Whatever
// builds the ground (a flat field today, generated terrain later) puts one on its ground object
// and sizes it to what it made; CarRecovery asks it where a car may be.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

class DrivableArea : public Component {
 public:
  Vec2 min{-100, -100};  // world x, z of one corner
  Vec2 max{100, 100};    // and of the opposite one
  float floor_y = -10;   // below this a car has left the world

  [[nodiscard]] bool contains(Vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.z >= min.y && p.z <= max.y && p.y >= floor_y;
  }
};

}  // namespace pitlane
