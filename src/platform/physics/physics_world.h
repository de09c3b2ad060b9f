#pragma once
// PhysicsWorld: the runtime's physics service (runtime.service<PhysicsWorld>()), a Bullet
// dynamics world behind this header.
//
// It advances only in fixed steps: once per fixed step, after every component's fixed_update
// (FramePhase::Physics hook), it applies the changes components made since the last step,
// steps the simulation by fixed_delta_time, writes the poses of moving bodies back to their
// transforms and then calls on_trigger_enter for every trigger contact that began in that
// step. At time scale 0 no fixed step runs, so nothing moves and no contact fires.
//
// Trigger contacts: a trigger collider and another collider begin touching (their shapes
// overlap, not just their bounding boxes) and at least one of them moves with a Rigidbody or is
// a CharacterController, as static scenery never "enters" anything. Each new contact calls
// on_trigger_enter(other) on every enabled component of both objects, the trigger's object
// first. A contact fires again only after the two have been apart (or one left the world).
// A callback may deactivate or destroy objects; later callbacks of that step skip them.

#include <cstdint>
#include <memory>

#include "platform/engine/math.h"

namespace pitlane {

class Runtime;
class Collider;
class Rigidbody;

struct RaycastHit {
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
  Collider* collider = nullptr;  // valid during the current frame only
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Runtime& runtime);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  [[nodiscard]] Vec3 gravity() const;
  void set_gravity(Vec3 g);  // default (0, -9.81, 0)

  // Layers (GameObject::layer, 0..31) set to ignore each other report no trigger contacts
  // between their objects; solid collisions are not affected. A scene uses this to keep a
  // sensor from meeting the triggers it should not count. Kept for the life of the world.
  void ignore_layer_collision(int a, int b, bool ignore = true);
  [[nodiscard]] bool layers_interact(int a, int b) const;

  // Tests and tools: calls on_trigger_enter on both parties at once, as a real contact would
  // (b's components see a, a's components see b), a's components first.
  void inject_trigger_enter(Collider& a, Collider& b);

  // First non-trigger collider along the ray from `from` in direction `dir` (need not be unit)
  // within `max_distance`; fills `out` when given. Triggers are ignored unless hit_triggers.
  bool raycast(Vec3 from, Vec3 dir, float max_distance, RaycastHit* out = nullptr, bool hit_triggers = false);

  // Sweeps an upright capsule (total height, caps included) from `from` to `to` and reports the
  // first non-trigger collider it would touch, ignoring `ignore`. `out->distance` is the
  // distance travelled before the touch.
  bool sweep_capsule(Vec3 from, Vec3 to, float radius, float height, const Collider* ignore, RaycastHit* out);

  // Applies pending component changes (new, changed or moved colliders and bodies) now instead
  // of at the next step. Queries call it themselves. The fields of a parked body and its
  // colliders are the exception: only the step reads them (they take effect at the next step,
  // as promised); a moved transform is seen here too.
  void refresh();

  // Steps taken so far (tests and diagnostics).
  [[nodiscard]] std::int64_t step_count() const;
  // Trigger contacts currently touching (diagnostics).
  [[nodiscard]] std::size_t contact_count() const;
  // Collider shapes built so far; steady while nothing about the colliders changes.
  [[nodiscard]] std::int64_t shape_build_count() const;

  // A body that has slept for 60 steps alone on scenery is parked: it stays where it is and
  // costs a step next to nothing until anything could move it (see Rigidbody), and then it
  // carries on as the sleeping body it was, so parking changes no result. On by default; off
  // puts every parked body back (tests compare the two).
  void set_parking(bool on);
  [[nodiscard]] std::size_t parked_count() const;

  // Bodies and colliders call these as they are enabled and disabled.
  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void add_rigidbody(Rigidbody& rb);
  void remove_rigidbody(Rigidbody& rb);
  [[nodiscard]] bool has_rigidbody(const Rigidbody& rb) const;

  // Called by the fixed-step hook.
  void step(float dt);

 private:
  // The Bullet objects behind the module stay out of this header: packages reach them through
  // physics_native.h.
  friend struct PhysicsNative;
  friend class Rigidbody;
  [[nodiscard]] void* native_world() const;
  // The btRigidBody of a registered Rigidbody after a refresh, or nullptr.
  [[nodiscard]] void* native_body(const Rigidbody& rb);
  // The same without a refresh (nullptr until the body has been built). Both put a parked body
  // back in the step first: native code may move it.
  [[nodiscard]] void* find_native_body(const Rigidbody& rb) const;
  // A parked body's velocity, force or sleep is about to change: it rejoins the step at the
  // next refresh, which every step begins with.
  void wake_parked(const Rigidbody& rb);
  // The collider behind a btCollisionObject of this world (the vehicle's wheel rays report
  // those), or nullptr. For a compound body, its first part.
  [[nodiscard]] Collider* collider_of_native(const void* native_object) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pitlane
