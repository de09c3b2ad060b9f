#pragma once
// Ref<T>: a weak handle to a game object or a component. It tests false once its target has
// been destroyed (immediately for destroy_immediate, at frame end for destroy), so "refers to
// an existing object" is `if (ref)`. A Ref must not outlive the Runtime that made its target.

#include <cstdint>
#include <type_traits>

#include "platform/engine/object.h"

namespace pitlane {

class ObjectRegistry;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}              // NOLINT(google-explicit-constructor): reads like a null pointer
  Ref(T* target) { reset(target); }   // NOLINT(google-explicit-constructor)
  Ref(T& target) { reset(&target); }  // NOLINT(google-explicit-constructor)

  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) {  // NOLINT(google-explicit-constructor)
    reset(other.get());
  }

  void reset(T* target = nullptr);

  [[nodiscard]] T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) {
    return a.slot_ == b.slot_ && a.generation_ == b.generation_ && a.registry_ == b.registry_;
  }

 private:
  const ObjectRegistry* registry_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

template <class T>
void Ref<T>::reset(T* target) {
  if (target == nullptr) {
    registry_ = nullptr;
    slot_ = 0;
    generation_ = 0;
    return;
  }
  const Object& base = *target;
  registry_ = base.registry();
  slot_ = base.slot();
  generation_ = base.generation();
}

template <class T>
T* Ref<T>::get() const {
  if (registry_ == nullptr) return nullptr;
  Object* o = registry_->resolve(slot_, generation_);
  return o != nullptr ? static_cast<T*>(o) : nullptr;
}

}  // namespace pitlane
