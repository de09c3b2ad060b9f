#pragma once
// Physics layers of the gameplay scene. The damage component rides on a sensor around each car:
// it must count what the car runs into (barriers, rocks, other solid things) but not the course
// it is meant to drive through (checkpoints, the goal, rock and bomb triggers, soldiers, the
// ground), so the sensor's layer and the course layer ignore each other. The car's own chassis
// stays on the default layer and meets everything.

namespace pitlane::content::layers {

inline constexpr int kDefault = 0;
inline constexpr int kDamageSensor = 8;
inline constexpr int kCourse = 9;

}  // namespace pitlane::content::layers
