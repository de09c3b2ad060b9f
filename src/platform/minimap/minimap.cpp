/*
 * Keeps the map camera above its target and records which minimap is the live one. Waking loads
 * the saved height and takes over the runtime's record, which instance() reads; late_update then
 * places the camera from the target's transform.
 */
#include "platform/minimap/minimap.h"

#include "platform/engine/runtime.h"

namespace pitlane {

Minimap* Minimap::instance() {
  if (!Runtime::has_current()) return nullptr;
  const auto* record = Runtime::current().find_service<MinimapRecord>();
  return record != nullptr ? record->current.get() : nullptr;
}

void Minimap::awake() {
  height_ = runtime().store().get_float(kHeightKey, kDefaultHeight);
  // Written as a negation so that NaN, which fails every comparison, also falls back to the
  // default.
  if (!(height_ >= 1.0f)) height_ = kDefaultHeight;  // a damaged or hand-edited entry
  runtime().module<MinimapRecord>().current = Ref<Minimap>(this);
}

void Minimap::on_destroy() {
  auto* record = runtime().find_service<MinimapRecord>();
  // A minimap that woke later may hold the record by now; its entry must stay.
  if (record != nullptr && record->current.get() == this) record->current.reset();
}

void Minimap::set_height(float height) {
  height_ = height >= 1.0f ? height : 1.0f;
  runtime().store().set_float(kHeightKey, height_);
}

void Minimap::late_update() {
  // The map's view is only drawn; a run nobody sees leaves it where it is.
  if (!runtime().presents()) return;
  GameObject* followed = target.get();
  if (followed == nullptr) return;
  const Transform& t = followed->transform();
  const Vec3 p = t.position();
  transform().set_position({p.x, p.y + height_, p.z});
  const float heading = rotate_with_target ? t.euler_angles().y : 0.0f;
  transform().set_rotation(Quat::euler(90.0f, heading, 0.0f));
}

}  // namespace pitlane
