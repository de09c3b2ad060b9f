#pragma once
// ObjectTemplate: an object the scene describes but does not place, copied into the scene at
// run time (the bomb and its explosion). The scene gives the copy's name and a builder that
// fills the new root with components and children; each instantiate() makes a fresh copy.

#include <functional>
#include <string>

#include "platform/engine/math.h"

namespace pitlane {

class GameObject;
class Runtime;

struct ObjectTemplate {
  std::string name;
  // Fills `root` (already named and placed) with the template's components and children.
  std::function<void(Runtime&, GameObject& root)> build;

  [[nodiscard]] bool empty() const { return !build && name.empty(); }

  // Creates a copy at a world position and rotation, as a root of the loaded scene. Its
  // components wake up once the whole copy is built, so builders may set fields freely.
  GameObject& instantiate(Runtime& runtime, Vec3 position, Quat rotation) const;
};

}  // namespace pitlane
