/*
 * Gives each attached object a slot and generation, and frees the slot when the object is
 * destroyed, reusing the latest freed slot first.
 */
#include "platform/engine/object.h"

namespace pitlane {

Object::~Object() {
  if (registry_ != nullptr) registry_->detach(*this);
}

void ObjectRegistry::attach(Object& object) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].object = &object;
  object.registry_ = this;
  object.slot_ = index;
  object.generation_ = slots_[index].generation;
}

void ObjectRegistry::detach(Object& object) {
  if (object.registry_ != this) return;
  Slot& s = slots_[object.slot_];
  s.object = nullptr;
  // A handle with generation 1 stops matching once this becomes 2, even after the slot is
  // refilled.
  ++s.generation;
  free_.push_back(object.slot_);
  object.registry_ = nullptr;
}

}  // namespace pitlane
