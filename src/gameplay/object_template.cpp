/*
 * Builds the copy inside one runtime.build call, setting its position and rotation before the
 * optional builder runs, so the builder can read them.
 */
#include "gameplay/object_template.h"

#include "platform/engine/runtime.h"

namespace pitlane {

GameObject& ObjectTemplate::instantiate(Runtime& runtime, Vec3 position, Quat rotation) const {
  GameObject* copy = nullptr;
  runtime.build([&] {
    copy = &runtime.create_object(name);
    copy->transform().set_position(position);
    copy->transform().set_rotation(rotation);
    if (build) build(runtime, *copy);
  });
  return *copy;
}

}  // namespace pitlane
