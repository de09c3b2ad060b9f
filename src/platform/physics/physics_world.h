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
#include <vector>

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

// The collision objects around a place that moves only a little from one query to the next (a
// car, its chase camera): rays cast through one of these test what lay near when it was last
// filled, and whatever moves, instead of walking the bounds of the whole world. Each of those is
// tested exactly as a plain query tests it, so the hits are the same. It fills itself again when
// a ray reaches outside the area it holds or anything that stands still came, went or was moved.
// Belongs to one PhysicsWorld; holds no reference that outlives a change of the world.
class NearbyObjects {
 public:
  // How far around the first ray's bounds the area reaches (metres, across; it is open upwards
  // and downwards): larger is filled less often and holds more.
  explicit NearbyObjects(float reach = 8.0f) : reach_(reach) {}

 private:
  friend class PhysicsWorld;
  float reach_;
  float x0_ = 0, z0_ = 0, x1_ = -1, z1_ = -1;  // the area held (empty at first)
  std::uint64_t layout_ = ~std::uint64_t{0};   // the world's layout when filled
  std::vector<void*> objects_;                 // btCollisionObjects whose bounds met the area
  // Of those, the ones whose bounds meet a smaller area around the last rays (a car's four
  // wheels cast within a few metres of each other for many steps), in the same order.
  float cx0_ = 0, cz0_ = 0, cx1_ = -1, cz1_ = -1;
  std::vector<void*> close_;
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
  // The same, testing only what `near` holds and what moves.
  bool raycast(Vec3 from, Vec3 dir, float max_distance, NearbyObjects& near, RaycastHit* out = nullptr,
               bool hit_triggers = false);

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
  // What a ray over the box lo..hi (world space) may meet: the btCollisionObjects `near` holds
  // for that box (filled again if it does not reach over it) and those that move; some may be
  // in both. Valid until the next refresh or step.
  struct Candidates {
    const std::vector<void*>* near;
    const std::vector<void*>* moving;
  };
  [[nodiscard]] Candidates candidates(NearbyObjects& near, Vec3 lo, Vec3 hi);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pitlane
