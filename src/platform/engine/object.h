#pragma once
// Base of everything a Ref can name (game objects and components), and the slot table
// that makes those refs safe.

#include <cstdint>
#include <vector>

namespace pitlane {

class ObjectRegistry;

// An engine object with a slot in the runtime's registry. Owned by its scene (game objects)
// or by its game object (components); never deleted by anyone else.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  [[nodiscard]] std::uint32_t slot() const { return slot_; }
  [[nodiscard]] std::uint32_t generation() const { return generation_; }
  [[nodiscard]] const ObjectRegistry* registry() const { return registry_; }

 private:
  friend class ObjectRegistry;
  ObjectRegistry* registry_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// Slots with a generation counter, as in a handle pool: a slot's generation is advanced
// every time its object goes away, so an old handle to the slot no longer matches.
class ObjectRegistry {
 public:
  ObjectRegistry() = default;
  ObjectRegistry(const ObjectRegistry&) = delete;
  ObjectRegistry& operator=(const ObjectRegistry&) = delete;

  void attach(Object& object);
  void detach(Object& object);

  [[nodiscard]] Object* resolve(std::uint32_t slot, std::uint32_t generation) const {
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.object : nullptr;
  }

  [[nodiscard]] std::size_t live_count() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    Object* object = nullptr;
    // Advanced when the slot's object is detached; odd never matters, only equality.
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace pitlane
