#pragma once
// The look of the four cars beyond their chassis box: roof and glass, bumpers, lamps and each
// model's own parts (a spoiler, a pickup's bed and roll bar, a wedge's fins). Only shapes
// without colliders, so the cars drive exactly as before. Each car also carries headlights
// (lights, off until a dark theme switches them on).

namespace pitlane {
class GameObject;
}

namespace pitlane::content {

// `model` 0..3 in shop order; the car's chassis size is read from its collider.
void dress_car(GameObject& car, int model);

}  // namespace pitlane::content
