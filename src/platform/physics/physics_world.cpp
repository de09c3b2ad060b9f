#include "platform/physics/physics_world.h"

// [SECTION] conversions and shapes
// [SECTION] entries: what the world keeps per collider and per body
// [SECTION] building and syncing (refresh)
// [SECTION] the step and its trigger contacts
// [SECTION] queries
//
// Ownership: the world owns every Bullet object. A collider without a body owns a static body
// (or, for a trigger, a ghost object); a Rigidbody owns a btRigidBody whose compound shape holds
// the shapes of the colliders that move with it. Components only register and unregister; the
// Bullet side is rebuilt lazily (refresh) when a component's fields, hierarchy or scale change.

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_grid.h"
#include "platform/physics/parked_set.h"
#include "platform/physics/physics_native.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

// ---------------------------------------------------------------------------------------------
// [SECTION] conversions and shapes

namespace {

btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat to_quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform pose(Vec3 p, Quat q) { return btTransform(to_bt(q), to_bt(p)); }

constexpr int kColliderTag = 1;  // btCollisionObject user index: user pointer is a ColliderEntry
constexpr int kBodyTag = 2;      // ... a BodyEntry
constexpr float kMinExtent = 1e-3f;

Vec3 abs_vec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Bullet centres a heightfield on the middle of its bounds and reads the heights in place; this
// keeps the grid alive for as long as the shape and moves the grid's corner sample to the
// collider's origin, where HeightfieldCollider promises it.
class GridShape : public btCompoundShape {
 public:
  static constexpr int kTag = 0x67726964;  // the shape's user index

  GridShape(std::shared_ptr<const HeightGrid> grid, Vec3 scale)
      : btCompoundShape(false, 1),
        grid_(std::move(grid)),
        low_(grid_->min_height()),
        high_(std::max(grid_->max_height(), low_ + kMinExtent)),
        scale_(scale),
        terrain_(grid_->columns, grid_->rows, grid_->heights.data(), low_, high_, 1, false) {
    setUserIndex(kTag);
    terrain_.setLocalScaling(btVector3(grid_->cell * scale.x, scale.y, grid_->cell * scale.z));
    terrain_.buildAccelerator();  // a wheel's ray visits only the chunks it crosses
    const btVector3 middle(grid_->width() * 0.5f * scale.x, (low_ + high_) * 0.5f * scale.y,
                           grid_->depth() * 0.5f * scale.z);
    addChildShape(btTransform(btQuaternion::getIdentity(), middle), &terrain_);
  }
  GridShape(const GridShape&) = delete;
  GridShape& operator=(const GridShape&) = delete;

  // Whether the world box lo..hi lies above every triangle of the cells under it, with `pose`
  // the ground's (unturned) world pose: then no triangle can touch it. False where unsure.
  [[nodiscard]] bool below(const btTransform& pose, const btVector3& lo, const btVector3& hi, float gap) const {
    if (!(pose.getBasis() == btMatrix3x3::getIdentity())) return false;
    const btVector3& corner = pose.getOrigin();
    const float across = grid_->cell * scale_.x;
    const float along = grid_->cell * scale_.z;
    const float i0 = std::floor((lo.x() - gap - corner.x()) / across);
    const float i1 = std::ceil((hi.x() + gap - corner.x()) / across);
    const float j0 = std::floor((lo.z() - gap - corner.z()) / along);
    const float j1 = std::ceil((hi.z() + gap - corner.z()) / along);
    const auto last_i = static_cast<float>(grid_->columns - 1);
    const auto last_j = static_cast<float>(grid_->rows - 1);
    // Off the grid's edge (or no number): Bullet decides.
    if (!(i0 >= 0 && j0 >= 0 && i1 <= last_i && j1 <= last_j) || i1 - i0 > 64 || j1 - j0 > 64) return false;
    float top = -std::numeric_limits<float>::infinity();
    for (auto j = static_cast<int>(j0); j <= static_cast<int>(j1); ++j) {
      for (auto i = static_cast<int>(i0); i <= static_cast<int>(i1); ++i) top = std::max(top, grid_->at(i, j));
    }
    return lo.y() - gap > corner.y() + top * scale_.y + terrain_.getMargin();
  }

  // Whether every box of `body` (a compound of boxes) lies above the plane of each triangle
  // that the cells under the world box lo..hi could be cut into, by more than `clearance`
  // plus the ground's margin: then no triangle there comes near a box. Finer than below() on a
  // slope, where the uphill cells rise over the box's lowest corner but stay clear of the box.
  [[nodiscard]] bool under_boxes(const btTransform& pose, const btCollisionObject& body, const btVector3& lo,
                                 const btVector3& hi, float gap, float clearance) const {
    if (!(pose.getBasis() == btMatrix3x3::getIdentity()) || !body.getCollisionShape()->isCompound()) return false;
    const auto& compound = static_cast<const btCompoundShape&>(*body.getCollisionShape());
    constexpr int kMostBoxes = 4;
    const int count = compound.getNumChildShapes();
    if (count == 0 || count > kMostBoxes) return false;
    struct Box {
      btVector3 centre;
      btVector3 axes[3];  // half extents along the box's own axes
    };
    std::array<Box, kMostBoxes> boxes;
    for (int k = 0; k < count; ++k) {
      const btCollisionShape* child = compound.getChildShape(k);
      if (child->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
      const btVector3 half = static_cast<const btBoxShape*>(child)->getHalfExtentsWithMargin();
      const btTransform t = body.getWorldTransform() * compound.getChildTransform(k);
      Box& b = boxes[static_cast<std::size_t>(k)];
      b.centre = t.getOrigin();
      for (int a = 0; a < 3; ++a) b.axes[a] = t.getBasis().getColumn(a) * half[a];
    }
    const btVector3& corner = pose.getOrigin();
    const float across = grid_->cell * scale_.x;
    const float along = grid_->cell * scale_.z;
    const float i0 = std::floor((lo.x() - gap - corner.x()) / across);
    const float i1 = std::ceil((hi.x() + gap - corner.x()) / across);
    const float j0 = std::floor((lo.z() - gap - corner.z()) / along);
    const float j1 = std::ceil((hi.z() + gap - corner.z()) / along);
    const auto last_i = static_cast<float>(grid_->columns - 1);
    const auto last_j = static_cast<float>(grid_->rows - 1);
    if (!(i0 >= 0 && j0 >= 0 && i1 <= last_i && j1 <= last_j) || i1 - i0 > 16 || j1 - j0 > 16) return false;
    const float least = clearance + terrain_.getMargin();
    const auto sample = [&](int i, int j) {
      return btVector3(corner.x() + static_cast<float>(i) * across, corner.y() + grid_->at(i, j) * scale_.y,
                       corner.z() + static_cast<float>(j) * along);
    };
    for (auto j = static_cast<int>(j0); j < static_cast<int>(j1); ++j) {
      for (auto i = static_cast<int>(i0); i < static_cast<int>(i1); ++i) {
        const btVector3 q[4] = {sample(i, j), sample(i + 1, j), sample(i + 1, j + 1), sample(i, j + 1)};
        // Either diagonal may split the cell: all four triangles of its corners are tried.
        for (int skip = 0; skip < 4; ++skip) {
          const btVector3& a = q[(skip + 1) % 4];
          const btVector3& b = q[(skip + 2) % 4];
          const btVector3& c = q[(skip + 3) % 4];
          btVector3 n = (b - a).cross(c - a);
          if (n.y() < 0) n = -n;
          const float length = n.length();
          if (!(length > 0)) return false;
          n /= length;
          for (int k = 0; k < count; ++k) {
            const Box& box = boxes[static_cast<std::size_t>(k)];
            const float reach =
                std::fabs(n.dot(box.axes[0])) + std::fabs(n.dot(box.axes[1])) + std::fabs(n.dot(box.axes[2]));
            if (!(n.dot(box.centre - a) - reach > least)) return false;
          }
        }
      }
    }
    return true;
  }

  // The world's ray test of `object` (this ground) along from..to, done here with the same
  // numbers in the same order, for a segment that stays over one cell of the grid (a wheel's
  // ray, or one straight down): Bullet tests the cell's two triangles, and so does this. The hit
  // and the callback's state end as Bullet's test leaves them, bit for bit. False (nothing
  // done) for any other segment or a turned ground: Bullet's own test is the one to run.
  [[nodiscard]] bool ray_in_one_cell(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                                     btCollisionWorld::RayResultCallback& cb) const {
    const btTransform& pose = object.getWorldTransform();
    if (!posed_ || !same_bits(pose, pose_)) {
      // The compound's one child, then the heightfield's own frame, as the world's test works
      // them out for every ray; the same pose gives the same numbers, so they are kept.
      pose_ = pose;
      upright_ = pose.getBasis() == btMatrix3x3::getIdentity();
      child_ = pose * getChildTransform(0);
      to_local_ = child_.inverse();
      posed_ = true;
    }
    if (!upright_) return false;
    const btTransform& child = child_;
    const btTransform& to_local = to_local_;
    const btVector3 a = to_local * from;
    const btVector3 b = to_local * to;
    const btVector3& scaling = terrain_.getLocalScaling();
    const btVector3 begin = a / scaling + terrain_.origin();
    const btVector3 end = b / scaling + terrain_.origin();
    // Far off the grid (or no number): Bullet's test, which has its own answer there.
    constexpr float kFar = 1e7f;
    for (const float f : {begin.x(), begin.z(), end.x(), end.z()}) {
      if (!(std::fabs(f) < kFar)) return false;
    }
    const auto x = static_cast<int>(std::floor(begin.x()));
    const auto z = static_cast<int>(std::floor(end.z()));
    if (x != static_cast<int>(std::floor(end.x())) || z != static_cast<int>(std::floor(begin.z()))) return false;
    if (!terrain_.plain_cells()) return false;
    // Off the grid: no triangle there.
    if (x < 0 || z < 0 || x >= grid_->columns - 1 || z >= grid_->rows - 1) return true;
    btVector3 v[4];  // (x, z), (x, z + 1), (x + 1, z), (x + 1, z + 1)
    terrain_.vertex(x, z, v[0]);
    terrain_.vertex(x, z + 1, v[1]);
    terrain_.vertex(x + 1, z, v[2]);
    terrain_.vertex(x + 1, z + 1, v[3]);
    float reached = cb.m_closestHitFraction;
    reached = ray_triangle(v[0], v[1], v[2], a, b, reached, x, z, object, child, cb);
    (void)ray_triangle(v[2], v[1], v[3], a, b, reached, x, z, object, child, cb);
    return true;
  }

 private:
  // The heightfield with what a one-cell ray reads of its layout.
  struct Field : btHeightfieldTerrainShape {
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
    [[nodiscard]] const btVector3& origin() const { return m_localOrigin; }
    // Each cell cut along the same diagonal, heights stored as floats, the y axis up.
    [[nodiscard]] bool plain_cells() const {
      return !m_flipQuadEdges && !m_useDiamondSubdivision && m_heightDataType == PHY_FLOAT && m_upAxis == 1;
    }
    // A sample in the shape's frame, as the shape itself makes it.
    void vertex(int x, int z, btVector3& out) const {
      const btScalar height = m_heightfieldDataFloat[(z * m_heightStickWidth) + x];
      out.setValue((-m_width / btScalar(2.0)) + static_cast<btScalar>(x), height - m_localOrigin.getY(),
                   (-m_length / btScalar(2.0)) + static_cast<btScalar>(z));
      out *= m_localScaling;
    }
  };

  // One triangle of the cell against the segment a..b in the shape's frame, as Bullet's
  // triangle ray test weighs it: a hit nearer than `reached` goes to the callback. Returns the
  // fraction reached after it.
  static float ray_triangle(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& a,
                            const btVector3& b, float reached, int column, int row, const btCollisionObject& object,
                            const btTransform& child, btCollisionWorld::RayResultCallback& cb) {
    const btVector3 v10 = v1 - v0;
    const btVector3 v20 = v2 - v0;
    btVector3 normal = v10.cross(v20);
    const btScalar plane = v0.dot(normal);
    btScalar dist_a = normal.dot(a);
    dist_a -= plane;
    btScalar dist_b = normal.dot(b);
    dist_b -= plane;
    if (dist_a * dist_b >= btScalar(0.0)) return reached;
    if ((cb.m_flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && dist_a <= btScalar(0.0)) return reached;
    const btScalar distance = dist_a / (dist_a - dist_b);
    if (!(distance < reached)) return reached;
    btScalar tolerance = normal.length2();
    tolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(a, b, distance);
    const btVector3 v0p = v0 - point;
    const btVector3 v1p = v1 - point;
    if (!(v0p.cross(v1p).dot(normal) >= tolerance)) return reached;
    const btVector3 v2p = v2 - point;
    if (!(v1p.cross(v2p).dot(normal) >= tolerance)) return reached;
    if (!(v2p.cross(v0p).dot(normal) >= tolerance)) return reached;
    normal.normalize();
    if ((cb.m_flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && dist_a <= btScalar(0.0)) {
      normal = -normal;
    }
    btCollisionWorld::LocalShapeInfo part;
    part.m_shapePart = column;
    part.m_triangleIndex = row;
    btCollisionWorld::LocalRayResult result(&object, &part, child.getBasis() * normal, distance);
    return cb.addSingleResult(result, true);
  }

  // The bits, not the value (a -0 or a NaN is not the pose it stands for); memcpy, as the
  // browser build's library has no std::bit_cast.
  static bool same_bits(btScalar x, btScalar y) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    static_assert(sizeof a == sizeof x, "single precision");
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    return a == b;
  }
  static bool same_bits(const btTransform& x, const btTransform& y) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        if (!same_bits(x.getBasis()[r][c], y.getBasis()[r][c])) return false;
      }
      if (!same_bits(x.getOrigin()[r], y.getOrigin()[r])) return false;
    }
    return true;
  }

  std::shared_ptr<const HeightGrid> grid_;
  float low_;
  float high_;
  Vec3 scale_;
  Field terrain_;
  // What a ray over one cell works out from the ground's pose, for the pose it was worked out
  // for (the ground stays put, so nearly always the one it has).
  mutable bool posed_ = false;
  mutable bool upright_ = false;
  mutable btTransform pose_;
  mutable btTransform child_;
  mutable btTransform to_local_;
};

std::unique_ptr<btCollisionShape> make_shape(const ColliderShape& s, Vec3 scale) {
  const Vec3 a = abs_vec(scale);
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      const Vec3 half = pitlane::scale(abs_vec(s.size), a) * 0.5f;
      return std::make_unique<btBoxShape>(
          btVector3(std::max(half.x, kMinExtent), std::max(half.y, kMinExtent), std::max(half.z, kMinExtent)));
    }
    case ColliderShape::Kind::Sphere: {
      const float r = std::fabs(s.radius) * std::max({a.x, a.y, a.z});
      return std::make_unique<btSphereShape>(std::max(r, kMinExtent));
    }
    case ColliderShape::Kind::Capsule: {
      const float r = std::max(std::fabs(s.radius) * std::max(a.x, a.z), kMinExtent);
      const float h = std::fabs(s.height) * a.y;
      const float cylinder = h - 2 * r;
      if (cylinder <= kMinExtent) return std::make_unique<btSphereShape>(r);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ColliderShape::Kind::Heightfield: {
      // Without a usable grid: an empty shape, which meets nothing.
      if (!s.heights || !s.heights->valid()) return std::make_unique<btCompoundShape>();
      return std::make_unique<GridShape>(s.heights, a);
    }
  }
  return std::make_unique<btSphereShape>(0.5f);
}

bool same(Vec3 a, Vec3 b) { return a == b; }
bool same(Quat a, Quat b) { return a == b; }
bool same(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Bullet's damping multiplies the velocity by (1 - d)^dt each step; the engine's drag divides
// it by (1 + drag * dt). Solve for d at the fixed step so both agree exactly.
float bullet_damping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  const double factor = 1.0 / (1.0 + static_cast<double>(drag) * dt);
  return static_cast<float>(std::clamp(1.0 - std::pow(factor, 1.0 / dt), 0.0, 1.0));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] entries

namespace {

struct BodyEntry;

// What the Bullet side of a collider was built for; a difference means a rebuild.
struct ColliderConfig {
  bool trigger = false;
  const Rigidbody* attached = nullptr;
  ColliderShape shape;
  Vec3 center{};
  Vec3 scale{1, 1, 1};
  btTransform local = btTransform::getIdentity();  // pose inside the attached body

  bool operator==(const ColliderConfig& o) const {
    return trigger == o.trigger && attached == o.attached && shape == o.shape && center == o.center &&
           scale == o.scale && same(local, o.local);
  }
};

struct ColliderEntry {
  Collider* collider = nullptr;
  std::uint64_t seq = 0;  // registration order, kept across parking
  bool is_character = false;
  bool built = false;
  ColliderConfig config;
  std::unique_ptr<btCollisionShape> shape;
  // Own object (static body, kinematic character body or trigger ghost); null for a part of a
  // body's compound.
  std::unique_ptr<btCollisionObject> object;
  BodyEntry* body = nullptr;  // the body whose compound holds this collider's shape
  btTransform pushed = btTransform::getIdentity();

  // The transform chain (the collider's object up to its root) as it was when the entry was
  // last brought in line, and the set of bodies then: while neither changed, nor the
  // collider's own fields, its config and pose are what they were, and a step skips it.
  struct Link {
    const Transform* t;
    const Transform* parent;
    Vec3 p;
    Quat q;
    Vec3 s;
  };
  std::vector<Link> chain;
  std::uint64_t bodies_seen = 0;
  bool in_sync = false;
  bool listed_moving = false;  // in Impl::movers: its moves need no layout change

  // Moves with something (so it can enter triggers, and triggers on it can be entered by
  // scenery).
  [[nodiscard]] bool moving() const { return config.attached != nullptr || is_character; }
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::uint64_t seq = 0;  // registration order, kept across parking
  // Parked: out of the step (see Impl::park). asleep_since: the step it was first seen asleep
  // (-1 while awake); park_retry: the first step it may try again after a failed attempt.
  bool parked = false;
  bool park_ok = false;
  std::int64_t asleep_since = -1;
  std::int64_t park_retry = 0;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderEntry*> parts;  // index = compound child index
  // Colliders that move with this body (its parts and the triggers riding on it): all a step's
  // write-back can move. Rebuilt when colliders or bodies come, go or are rebuilt.
  std::vector<ColliderEntry*> riders;
  bool moved = false;  // written back by the last step
  bool in_world = false;
  bool listed_moving = false;  // in Impl::movers: its moves need no layout change
  // The body properties last given to Bullet.
  float mass = -1;
  bool kinematic = false;
  bool gravity = true;
  float drag = -1;
  float angular_drag = -1;
  bool has_parts = false;
  // The transform's pose as last written (or read) by the world, to spot moves made by code.
  Vec3 pos{};
  Quat rot{};
  // The transform and its ancestors when last looked at: a change means other bodies or
  // colliders may now hang below this one (see Impl::carry_riders_only).
  std::vector<const Transform*> chain;
};

// What a collision object of the world stands for, as far as pairing goes.
struct PairRole {
  bool trigger = false;
  bool moving = false;
  const void* body = nullptr;  // the Rigidbody it moves with, if any
};

PairRole role_of(const btCollisionObject* o) {
  PairRole r;
  if (o->getUserIndex() == kColliderTag) {
    const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
    r.trigger = e->config.trigger;
    r.moving = e->moving();
    r.body = e->config.attached;
  } else if (o->getUserIndex() == kBodyTag) {
    r.moving = true;
    r.body = static_cast<const BodyEntry*>(o->getUserPointer())->rb;
  } else {
    r.moving = true;  // not ours (a vehicle's own object, say): leave it to Bullet
  }
  return r;
}

// Drops, before any narrow-phase work, the pairs that can never report anything: scenery
// touching a trigger that does not move (scenery never enters scenery) and a trigger riding on
// the body it meets. Only what rebuilds an object when it changes is looked at (trigger flag,
// attached body, character), so a pair once dropped stays right until the object is rebuilt.
//
// It also sees every pair a parked body could be drawn into: one with anything but scenery
// puts the body back in the step (wake) before the step's islands are built, as Bullet would
// join the two in one island there.
struct PairFilter : btOverlapFilterCallback {
  std::vector<btRigidBody*>* wake = nullptr;

  void note_parked(btBroadphaseProxy* p, const PairRole& other) const {
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    if (o->getUserIndex() != kBodyTag || !static_cast<const BodyEntry*>(o->getUserPointer())->parked) return;
    if (other.moving) wake->push_back(btRigidBody::upcast(o));
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
      return false;
    }
    const PairRole a = role_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const PairRole b = role_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a.trigger && !b.trigger) {
      note_parked(p0, b);
      note_parked(p1, a);
      return true;
    }
    if (!a.moving && !b.moving) return false;
    return a.body == nullptr || a.body != b.body;
  }
};

// The step's own narrow phase only for pairs that collide: a trigger's contacts are found after
// the step, at the poses the step produced, and a pair without a response gives the solver
// nothing.
//
// Nor for a sleeping body against scenery: Bullet skips two sleeping bodies but counts static
// scenery as awake, so every resting body would meet the ground again at every step. The
// contact it rests on stays as it was until the body wakes, as between two sleeping bodies.
bool moves_now(const btCollisionObject& o) { return o.isActive() && !o.isStaticObject(); }

// What a box or a segment keeps clear of the ground's heights before the ground is left out of
// a test: far above rounding.
constexpr float kGroundGap = 0.05f;

}  // namespace

bool PhysicsNative::ray_test_ground(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                                    void* callback) {
  if (object.getCollisionShape()->getUserIndex() != GridShape::kTag) return false;
  return static_cast<const GridShape&>(*object.getCollisionShape())
      .ray_in_one_cell(object, from, to, *static_cast<btCollisionWorld::RayResultCallback*>(callback));
}

bool PhysicsNative::passes_over_ground(const btCollisionObject& object, const btVector3& from, const btVector3& to) {
  if (object.getCollisionShape()->getUserIndex() != GridShape::kTag) return false;
  btVector3 lo = from;
  btVector3 hi = from;
  lo.setMin(to);
  hi.setMax(to);
  return static_cast<const GridShape&>(*object.getCollisionShape())
      .below(object.getWorldTransform(), lo, hi, kGroundGap);
}

namespace {

// The dispatcher, with room for the near callback's look at a pair's manifolds.
struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  btManifoldArray manifolds;
};

// A car's chassis rides on its wheels' rays, well clear of the ground; Bullet would still walk
// every triangle under it at every step to find none touching. Skipped while the body's bounds
// (grown by kGroundGap) lie above every height sample of the cells under them, or its boxes
// lie above the plane of every triangle there by more than a contact is kept at, and the pair
// holds no contact point: the triangle walk would add none, and with none held there is none to
// refresh. The pair's algorithm stays as Bullet made it, so the contacts and their order are
// those of the full test once the ground comes near.

bool clear_of_ground(const btBroadphasePair& pair, const btCollisionObject& a, const btCollisionObject& b,
                     Dispatcher& dispatcher) {
  const bool a_ground = a.getCollisionShape()->getUserIndex() == GridShape::kTag;
  const bool b_ground = b.getCollisionShape()->getUserIndex() == GridShape::kTag;
  if (a_ground == b_ground || pair.m_algorithm == nullptr) return false;
  // A pair holding a contact (a body resting on the ground) is Bullet's to refresh: looked at
  // first, as it is the cheapest test and settles most pairs near the ground.
  dispatcher.manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(dispatcher.manifolds);
  for (int i = 0; i < dispatcher.manifolds.size(); ++i) {
    if (dispatcher.manifolds[i]->getNumContacts() > 0) return false;
  }
  const btCollisionObject& ground = a_ground ? a : b;
  const btBroadphaseProxy* other = (a_ground ? pair.m_pProxy1 : pair.m_pProxy0);
  const auto& shape = static_cast<const GridShape&>(*ground.getCollisionShape());
  if (shape.below(ground.getWorldTransform(), other->m_aabbMin, other->m_aabbMax, kGroundGap)) return true;
  // A box nearer a sloping ground than its highest sample, but clear of every triangle's plane
  // by more than a contact is ever kept at.
  const btCollisionObject& body = a_ground ? b : a;
  const float kept = body.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold);
  return shape.under_boxes(ground.getWorldTransform(), body, other->m_aabbMin, other->m_aabbMax, kGroundGap,
                           kept + kGroundGap);
}

void solid_near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!a->hasContactResponse() || !b->hasContactResponse()) return;
  if (!moves_now(*a) && !moves_now(*b)) return;
  if (clear_of_ground(pair, *a, *b, static_cast<Dispatcher&>(dispatcher))) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Narrow-phase confirmation of a trigger's pair: how close the two shapes come, reported per
// part of the other object (its compound child index, or -1).
struct ConfirmResult : btManifoldResult {
  const btCollisionObject* other;
  std::array<int, 8> indices{};
  std::array<float, 8> distances{};
  int count = 0;
  ConfirmResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, float threshold)
      : btManifoldResult(a, b), other(b->getCollisionObject()) {
    m_closestPointDistanceThreshold = threshold;
  }
  void addContactPoint(const btVector3& /*normal*/, const btVector3& /*point*/, btScalar depth) override {
    if (depth > m_closestPointDistanceThreshold) return;
    const int index = m_body0Wrap->getCollisionObject() == other
                          ? m_index0
                          : (m_body1Wrap->getCollisionObject() == other ? m_index1 : -1);
    for (int i = 0; i < count; ++i) {
      if (indices[static_cast<std::size_t>(i)] == index) {
        distances[static_cast<std::size_t>(i)] = std::min(distances[static_cast<std::size_t>(i)], depth);
        return;
      }
    }
    if (count < 8) {
      indices[static_cast<std::size_t>(count)] = index;
      distances[static_cast<std::size_t>(count)] = depth;
      ++count;
    }
  }
};

// The dynamics world, with motion prediction for awake bodies only.
class SleepyWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  // A parked body stays in the collision world (its bounds, pairs and contacts as they were)
  // but leaves the per-step body lists, and Bullet treats it as the static scenery it rests on:
  // no island, no integration, no sleep bookkeeping. Unparked, it is the sleeping body it was.
  void park(btRigidBody& body) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    m_nonStaticRigidBodies.remove(&body);
  }
  void unpark(btRigidBody& body) {
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    m_nonStaticRigidBodies.push_back(&body);
  }

  // Every object added or removed goes through these, so the list of objects that may move
  // is made again after any change of the world's object array (a removal reorders it).
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    may_move_known_ = false;
  }
  void removeCollisionObject(btCollisionObject* o) override {
    btDiscreteDynamicsWorld::removeCollisionObject(o);
    may_move_known_ = false;
  }
  void addRigidBody(btRigidBody* body) override {
    btDiscreteDynamicsWorld::addRigidBody(body);
    may_move_known_ = false;
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    may_move_known_ = false;
  }
  void removeRigidBody(btRigidBody* body) override {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    may_move_known_ = false;
  }

  // Bullet walks every object of the world to find the awake ones, twice a step; the scenery
  // and the triggers that stay put (static, asleep, and nothing ever wakes them: a wake reaches
  // only bodies) are left out of that walk. The rest is walked in the world's own order, so
  // the broadphase sees the same updates in the same order.
  void updateAabbs() override {
    if (getForceUpdateAllAabbs()) {
      btDiscreteDynamicsWorld::updateAabbs();
      return;
    }
    if (!may_move_known_) list_may_move();
#ifndef NDEBUG
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      assert((!m_collisionObjects[i]->isActive() ||
              std::find(may_move_.begin(), may_move_.end(), m_collisionObjects[i]) != may_move_.end()) &&
             "an awake object left out of the bounds update");
    }
#endif
    for (btCollisionObject* o : may_move_) {
      if (o->isActive()) updateSingleAabb(o);
    }
  }

  // The same walk for the awake kinematic bodies (a character's is static to Bullet too).
  void saveKinematicState(btScalar step) override {
    if (!may_move_known_) list_may_move();
    for (btCollisionObject* o : may_move_) {
      btRigidBody* body = btRigidBody::upcast(o);
      if (body != nullptr && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) {
        body->saveKinematicState(step);
      }
    }
  }

  // Runs inside each step between the narrow phase and the islands: the last moment a parked
  // body can rejoin the step exactly as if it had never left.
  void (*before_islands)(void* context) = nullptr;
  void* before_islands_context = nullptr;

 private:
  void list_may_move() {
    may_move_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      const bool still_scenery =
          o->isStaticObject() && o->getActivationState() == ISLAND_SLEEPING && o->getUserIndex() == kColliderTag;
      if (!still_scenery) may_move_.push_back(o);
    }
    may_move_known_ = true;
  }
  std::vector<btCollisionObject*> may_move_;
  bool may_move_known_ = false;

 protected:
  void calculateSimulationIslands() override {
    if (before_islands != nullptr) before_islands(before_islands_context);
    btDiscreteDynamicsWorld::calculateSimulationIslands();
  }

  // Bullet predicts the motion of every body, sleeping ones too; a sleeping body has no
  // velocity, so its prediction is where it already is. Only awake bodies are predicted.
  void predictUnconstraintMotion(btScalar step) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(step);
      body->predictIntegratedTransform(step, body->getInterpolationWorldTransform());
    }
  }
};

// Bullet's pools are made whole up front, 4,096 contact manifolds and as many pair algorithms
// (about 4.4 MB written at start): a level keeps a few dozen pairs in touch, and past its pool
// Bullet takes further ones from the heap.
btDefaultCollisionConstructionInfo pool_sizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

}  // namespace

struct PhysicsWorld::Impl {
  Runtime& runtime;
  Runtime::HookId hook = 0;
  btDefaultCollisionConfiguration config{pool_sizes()};
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghost_pairs;
  PairFilter pair_filter;
  btSequentialImpulseConstraintSolver solver;
  SleepyWorld world{&dispatcher, &broadphase, &solver, &config};
  std::int64_t steps = 0;
  std::int64_t shape_builds = 0;
  std::uint64_t body_generation = 1;  // moves on whenever a body joins or leaves
  bool riders_dirty = true;
  // Transform::watched_changes() when every collider chain and body pose was last known to be
  // in line with the transforms: while it reads the same, a refresh reads no chain.
  std::uint64_t synced_changes = ~std::uint64_t{0};
  // Whether a step's write-back moves nothing but the riders of the moved bodies: no body hangs
  // below another and no collider below a body belongs to another one (a character, say).
  // Only then can a step's own moves keep synced_changes.
  bool carry_riders_only = false;
  std::uint64_t bodies_built_at = 0;  // body_generation when every body had its Bullet body
  std::vector<ColliderEntry*> stale;  // this refresh's colliders that were out of line
  // What NearbyObjects rely on. `layout` moves on whenever an object that is not in `movers`
  // joins, leaves or moves: then an object can be where no filled NearbyObjects saw it. The
  // objects in `movers` (the bodies that moved in the last step, the triggers riding on them,
  // kinematic bodies and characters) are tested by every nearby ray wherever they are.
  std::uint64_t layout = 0;
  std::vector<void*> movers;
  // The riders with an object of their own (a trigger on a car) listed in `movers` by the last
  // step, and by the one before: one that drops out may have moved where no one looked.
  std::vector<ColliderEntry*> listed_riders;
  std::vector<ColliderEntry*> riders_before;
  std::vector<ColliderEntry*> characters;
  // collider_field_changes() at the last refresh, and structure_changes then: a collider or a
  // body came or went, or an entry was marked for a rebuild.
  std::uint64_t synced_fields = ~std::uint64_t{0};
  std::uint64_t structure_changes = 0;
  std::uint64_t colliders_seen = ~std::uint64_t{0};

  std::vector<std::unique_ptr<ColliderEntry>> colliders;  // registration order
  std::unordered_map<const Collider*, ColliderEntry*> collider_index;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::unordered_map<const Rigidbody*, BodyEntry*> body_index;
  std::uint64_t next_seq = 0;

  // Parking (see park): the parked bodies and their colliders wait here, out of every loop of a
  // step, and go back into `bodies` and `colliders` in registration order.
  bool parking = true;
  ParkedSet parked;
  std::vector<std::unique_ptr<BodyEntry>> parked_bodies;
  std::vector<std::unique_ptr<ColliderEntry>> parked_colliders;
  std::vector<btRigidBody*> wake_requests;  // parked bodies something may move; see flush_wakes
  std::vector<const Rigidbody*> unparked;   // unparked since the last merge_returning
  std::vector<BodyEntry*> park_candidates;  // asleep long enough, found by this step's write-back
  std::vector<const Rigidbody*> changed_parked;

  // Trigger contacts: `touching` holds the pairs found in the last step, sorted by key, so the
  // next step can tell which contacts are new. `found` keeps this step's pairs in the order
  // they were found, which is the order their callbacks run in.
  struct Pair {
    Collider* trigger;
    Collider* other;
    [[nodiscard]] std::pair<const Collider*, const Collider*> key() const {
      return trigger < other ? std::pair<const Collider*, const Collider*>{trigger, other}
                             : std::pair<const Collider*, const Collider*>{other, trigger};
    }
  };
  std::vector<std::pair<const Collider*, const Collider*>> touching;
  std::vector<Pair> found;
  // Bit b of ignored_layers[a]: layers a and b report no trigger contacts.
  std::array<std::uint32_t, 32> ignored_layers{};
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> events;
  std::vector<Ref<Component>> receivers;
  std::vector<std::unique_ptr<btCollisionShape>> graveyard;  // freed once no compound uses them

  explicit Impl(Runtime& rt) : runtime(rt) {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
    dispatcher.setNearCallback(&solid_near_callback);
    pair_filter.wake = &wake_requests;
    world.before_islands = [](void* impl) { static_cast<Impl*>(impl)->flush_wakes(); };
    world.before_islands_context = this;
    // Bounds of sleeping and static objects stay put; whatever moves them updates them.
    world.setForceUpdateAllAabbs(false);
    // A moving object's box in the broadphase tree reaches ahead of it by twice its own half
    // size (Bullet's own leaves it 5 cm to spare): a car then drives inside its tree box for
    // a dozen steps or more before the box is put back into the tree, not at every step. Pairs
    // are made for these boxes; every contact, trigger and ray is still decided on the shapes.
    broadphase.setVelocityPrediction(2.0f);
    world.setGravity(btVector3(0, -9.81f, 0));
  }

  ~Impl() {
    for (auto* list : {&bodies, &parked_bodies}) {
      for (auto& b : *list) {
        if (b->in_world) world.removeRigidBody(b->body.get());
        b->rb->body_ = nullptr;
        b->rb->parked_ = false;
      }
    }
    for (auto& c : colliders) remove_own_object(*c);
  }

  // --- helpers --------------------------------------------------------------------------------

  static btTransform object_pose(const Transform& t) { return pose(t.position(), t.rotation()); }

  static btTransform collider_pose(const Collider& c) {
    const Transform& t = c.transform();
    const Vec3 offset = scale(c.center, t.lossy_scale());
    return pose(t.position() + t.rotation() * offset, t.rotation());
  }

  ColliderEntry* entry_of(const Collider& c) {
    auto it = collider_index.find(&c);
    return it == collider_index.end() ? nullptr : it->second;
  }
  BodyEntry* body_of(const Rigidbody& rb) const {
    auto it = body_index.find(&rb);
    return it == body_index.end() ? nullptr : it->second;
  }

  // The nearest registered Rigidbody on the collider's object or a parent.
  const Rigidbody* find_attached(const Collider& c) const {
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
      for (const auto& comp : t->game_object().components()) {
        const auto* rb = dynamic_cast<const Rigidbody*>(comp.get());
        if (rb != nullptr && body_index.count(rb) != 0) return rb;
      }
    }
    return nullptr;
  }

  Collider* collider_of(const btCollisionObject* o, int index) const {
    if (o == nullptr) return nullptr;
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderEntry*>(o->getUserPointer())->collider;
    if (o->getUserIndex() == kBodyTag) {
      const auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
      if (b->parts.empty()) return nullptr;
      if (index >= 0 && static_cast<std::size_t>(index) < b->parts.size()) return b->parts[index]->collider;
      return b->parts.front()->collider;
    }
    return nullptr;
  }

  // An object whose destruction is pending (it goes at the end of the frame) has already left
  // the game: it takes part in no further contacts.
  static bool leaving(const Collider& c) {
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
      if (t->game_object().is_destroy_pending()) return true;
    }
    return false;
  }

  // Wakes the dynamic bodies whose bounds meet `o`'s (grown a little): the ones a change of `o`
  // can set in motion. Resting bodies elsewhere sleep on.
  void wake_near(const btCollisionObject& o) {
    struct Wake : btBroadphaseAabbCallback {
      std::vector<btRigidBody*>* parked = nullptr;
      bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* rb = btRigidBody::upcast(other);
        if (rb == nullptr) return true;
        if (rb->getUserIndex() == kBodyTag && static_cast<const BodyEntry*>(rb->getUserPointer())->parked) {
          rb->activate(true);
          parked->push_back(rb);
        } else if (!rb->isStaticOrKinematicObject()) {
          rb->activate(true);
        }
        return true;
      }
    } wake;
    wake.parked = &wake_requests;
    btVector3 lo;
    btVector3 hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 margin(0.1f, 0.1f, 0.1f);
    broadphase.aabbTest(lo - margin, hi + margin, wake);
  }

  void remove_own_object(ColliderEntry& e) {
    if (!e.object) return;
    if (e.listed_moving) std::erase(listed_riders, &e);
    left_world(e.object.get(), e.listed_moving);
    if (auto* rb = btRigidBody::upcast(e.object.get())) {
      world.removeRigidBody(rb);
    } else {
      world.removeCollisionObject(e.object.get());
    }
    e.object.reset();
  }

  // An object leaves the Bullet world: no NearbyObjects or mover list may offer it again.
  void left_world(const btCollisionObject* o, bool& listed_moving) {
    ++layout;
    if (listed_moving) std::erase(movers, o);
    listed_moving = false;
  }

  void forget_pairs(const Collider* c) {
    std::erase_if(touching, [c](const auto& k) { return k.first == c || k.second == c; });
    std::erase_if(found, [c](const Pair& p) { return p.trigger == c || p.other == c; });
  }

  // --- bodies -----------------------------------------------------------------------------------

  void rebuild_compound(BodyEntry& b) {
    unpark(b);
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    // Child i is parts[i]: contact and ray results name the part by this index.
    for (const ColliderEntry* part : b.parts) compound->addChildShape(part->config.local, part->shape.get());
    b.has_parts = !b.parts.empty();
    if (b.body) {
      if (b.in_world) {
        left_world(b.body.get(), b.listed_moving);
        world.removeRigidBody(b.body.get());
      }
      b.body->setCollisionShape(compound.get());
      b.in_world = false;
    }
    b.compound = std::move(compound);
    b.mass = -1;  // inertia follows the shape: re-add with fresh mass properties
  }

  void detach_part(ColliderEntry& e) {
    if (e.body == nullptr) return;
    BodyEntry& b = *e.body;
    std::erase(b.parts, &e);
    e.body = nullptr;
    rebuild_compound(b);
  }

  void create_body(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    b.pos = t.position();
    b.rot = t.rotation();
    b.motion = std::make_unique<btDefaultMotionState>(pose(b.pos, b.rot));
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, b.motion.get(), b.compound.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    rb.body_ = b.body.get();
    b.body->setUserIndex(kBodyTag);
    b.body->setUserPointer(&b);
    b.body->setLinearVelocity(to_bt(rb.pending_velocity_));
    b.body->setAngularVelocity(to_bt(rb.pending_angular_velocity_));
    rb.pending_velocity_ = {};
    rb.pending_angular_velocity_ = {};
    b.mass = -1;
  }

  // Brings the body's Bullet properties in line with the component's fields.
  void apply_body_props(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    const float mass = std::max(rb.mass, kMinExtent);
    const bool kinematic = rb.is_kinematic;
    const bool gravity = rb.use_gravity;
    if (!b.in_world || mass != b.mass || kinematic != b.kinematic || gravity != b.gravity) {
      btRigidBody& body = *b.body;
      if (b.in_world) {
        left_world(&body, b.listed_moving);
        world.removeRigidBody(&body);
      }
      ++layout;  // and joins it again
      const bool was_kinematic = b.kinematic && b.mass >= 0;
      int flags =
          body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
      if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setActivationState(DISABLE_DEACTIVATION);
      } else {
        btVector3 inertia(1, 1, 1);
        if (b.has_parts) b.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        if (was_kinematic) {
          // Released: start from rest, not with the speed the kinematic motion implied.
          body.setLinearVelocity(btVector3(0, 0, 0));
          body.setAngularVelocity(btVector3(0, 0, 0));
        }
      }
      body.setCollisionFlags(flags);
      body.updateInertiaTensor();
      if (gravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
      }
      // A body without shapes collides with nothing (mask 0), as an empty body should.
      const int group = btBroadphaseProxy::DefaultFilter;
      const int mask = b.has_parts ? btBroadphaseProxy::AllFilter : 0;
      world.addRigidBody(&body, group, mask);
      if (!gravity) body.setGravity(btVector3(0, 0, 0));
      body.activate(true);
      b.in_world = true;
      b.mass = mass;
      b.kinematic = kinematic;
      b.gravity = gravity;
    }
    if (rb.drag != b.drag || rb.angular_drag != b.angular_drag) {
      const float dt = runtime.time().fixed_delta_time;
      b.body->setDamping(bullet_damping(rb.drag, dt), bullet_damping(rb.angular_drag, dt));
      b.drag = rb.drag;
      b.angular_drag = rb.angular_drag;
    }
    if (rb.pending_force_.sqr_length() > 0) {
      b.body->applyCentralForce(to_bt(rb.pending_force_));
      b.body->activate(true);
      rb.pending_force_ = {};
    }
  }

  // Moves the body to its transform when code (not physics) moved the transform; a kinematic
  // body follows its transform every step.
  void follow_transform(BodyEntry& b) {
    const Transform& t = b.rb->transform();
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    if (same(p, b.pos) && same(q, b.rot)) return;
    const btTransform to = pose(p, q);
    b.motion->setWorldTransform(to);
    b.body->setWorldTransform(to);
    if (!b.kinematic) {
      // A kinematic body keeps its old interpolation pose: Bullet derives its velocity from it.
      b.body->setInterpolationWorldTransform(to);
      b.body->activate(true);
    }
    world.updateSingleAabb(b.body.get());
    if (!b.listed_moving) ++layout;
    b.pos = p;
    b.rot = q;
  }

  // --- colliders --------------------------------------------------------------------------------

  ColliderConfig desired_config(const ColliderEntry& e) const {
    const Collider& c = *e.collider;
    ColliderConfig cfg;
    cfg.trigger = c.is_trigger && !e.is_character;
    cfg.attached = e.is_character ? nullptr : find_attached(c);
    cfg.shape = c.shape();
    cfg.center = c.center;
    cfg.scale = c.transform().lossy_scale();
    if (cfg.attached != nullptr && !cfg.trigger) {
      Vec3 p;
      Quat q;
      relative_pose(c.transform(), cfg.attached->transform(), p, q);
      p += q * scale(c.center, cfg.scale);
      cfg.local = pose(p, q);
    }
    return cfg;
  }

  // The pose of `t` in the unscaled frame of its ancestor `body`, composed from local values
  // only: going through world poses would add rounding noise that changes as the body turns,
  // and every change rebuilds the body's shape.
  static void relative_pose(const Transform& t, const Transform& body, Vec3& p, Quat& q) {
    if (&t == &body || t.parent() == nullptr) {
      p = {};
      q = Quat::identity();
      return;
    }
    const Transform& parent = *t.parent();
    relative_pose(parent, body, p, q);
    p += q * scale(parent.lossy_scale(), t.local_position());
    q = q * t.local_rotation();
  }

  void build_collider(ColliderEntry& e, ColliderConfig cfg) {
    riders_dirty = true;
    ++layout;
    detach_part(e);
    remove_own_object(e);
    if (e.shape) graveyard.push_back(std::move(e.shape));
    e.config = std::move(cfg);
    e.shape = make_shape(e.config.shape, e.config.scale);
    e.built = true;
    ++shape_builds;
    if (BodyEntry* b = e.config.attached != nullptr && !e.config.trigger ? body_of(*e.config.attached) : nullptr;
        b != nullptr) {
      e.body = b;
      b->parts.push_back(&e);
      rebuild_compound(*b);
      return;
    }
    e.pushed = collider_pose(*e.collider);
    if (e.config.trigger) {
      auto ghost = std::make_unique<btPairCachingGhostObject>();
      ghost->setCollisionShape(e.shape.get());
      ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      ghost->setWorldTransform(e.pushed);
      ghost->setUserIndex(kColliderTag);
      ghost->setUserPointer(&e);
      world.addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
      // A trigger that stays put is asleep to Bullet, so its bounds are not recomputed twice a
      // step; when code moves it, push_pose updates them. Its contacts do not depend on this.
      if (!e.moving()) ghost->setActivationState(ISLAND_SLEEPING);
      e.object = std::move(ghost);
      return;
    }
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
    info.m_startWorldTransform = e.pushed;
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserIndex(kColliderTag);
    body->setUserPointer(&e);
    if (e.is_character) {
      // Moved by code every step; as a kinematic body it shoves dynamic bodies aside.
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get(), btBroadphaseProxy::KinematicFilter,
                         btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::KinematicFilter);
    } else {
      world.addRigidBody(body.get(), btBroadphaseProxy::StaticFilter,
                         btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    e.object = std::move(body);
    wake_near(*e.object);  // something may now stand on it, or be in its way
  }

  // Keeps a collider's own object at its transform.
  void push_pose(ColliderEntry& e) {
    if (!e.object) return;
    const btTransform p = collider_pose(*e.collider);
    if (same(p, e.pushed)) return;
    auto* rb = btRigidBody::upcast(e.object.get());
    const bool scenery = rb != nullptr && !e.is_character;
    if (scenery) wake_near(*e.object);  // what rested on it where it was
    e.object->setWorldTransform(p);
    if (scenery) rb->setInterpolationWorldTransform(p);
    world.updateSingleAabb(e.object.get());
    if (scenery) wake_near(*e.object);  // and what it now meets
    if (!e.listed_moving) ++layout;
    e.pushed = p;
  }

  // [SECTION] building and syncing ------------------------------------------------------------

  // `chains_may_differ` false: no watched transform changed since the chains were remembered,
  // so only the collider's own fields are read.
  [[nodiscard]] bool unchanged(const ColliderEntry& e, bool chains_may_differ = true) const {
    if (!e.built || e.bodies_seen != body_generation) return false;
    const Collider& c = *e.collider;
    if ((c.is_trigger && !e.is_character) != e.config.trigger || !(c.center == e.config.center) ||
        !(c.shape() == e.config.shape)) {
      return false;
    }
    if (!chains_may_differ) return true;
    const Transform* t = &c.transform();
    for (const ColliderEntry::Link& l : e.chain) {
      if (t != l.t || t->parent() != l.parent || !(t->local_position() == l.p) || !(t->local_rotation() == l.q) ||
          !(t->local_scale() == l.s)) {
        return false;
      }
      t = t->parent();
    }
    return t == nullptr;
  }

  void remember_chain(ColliderEntry& e) {
    std::size_t i = 0;
    bool same_tree = true;
    for (Transform* t = &e.collider->transform(); t != nullptr; t = t->parent(), ++i) {
      t->watch();
      const ColliderEntry::Link link{t, t->parent(), t->local_position(), t->local_rotation(), t->local_scale()};
      if (i < e.chain.size()) {
        same_tree = same_tree && e.chain[i].t == t && e.chain[i].parent == link.parent;
        e.chain[i] = link;
      } else {
        same_tree = false;
        e.chain.push_back(link);
      }
    }
    if (i != e.chain.size()) same_tree = false;
    e.chain.resize(i);
    // Hung somewhere else: which body carries it may have changed.
    if (!same_tree) riders_dirty = true;
    e.bodies_seen = body_generation;
  }

  // Watches the body's transform and its ancestors, and notes when they are not the ones they
  // were (re-parented).
  void remember_body_chain(BodyEntry& b) {
    std::size_t i = 0;
    bool same_tree = true;
    for (Transform* t = &b.rb->transform(); t != nullptr; t = t->parent(), ++i) {
      t->watch();
      if (i < b.chain.size()) {
        same_tree = same_tree && b.chain[i] == t;
        b.chain[i] = t;
      } else {
        same_tree = false;
        b.chain.push_back(t);
      }
    }
    if (i != b.chain.size()) same_tree = false;
    b.chain.resize(i);
    if (!same_tree) riders_dirty = true;
  }

  // Rebuilds every body's riders (the colliders attached to it) and carry_riders_only.
  void rebuild_riders() {
    std::unordered_map<const Transform*, const Rigidbody*> body_at;
    for (auto* list : {&bodies, &parked_bodies}) {
      for (auto& b : *list) {
        b->riders.clear();
        body_at.emplace(&b->rb->transform(), b->rb);
      }
    }
    carry_riders_only = true;
    for (auto* list : {&bodies, &parked_bodies}) {
      for (auto& b : *list) {
        for (const Transform* t = b->rb->transform().parent(); t != nullptr; t = t->parent()) {
          if (body_at.count(t) != 0) carry_riders_only = false;
        }
      }
    }
    for (auto* list : {&colliders, &parked_colliders}) {
      for (auto& e : *list) {
        for (const Transform* t = &e->collider->transform(); t != nullptr; t = t->parent()) {
          auto it = body_at.find(t);
          if (it != body_at.end() && it->second != e->config.attached) carry_riders_only = false;
        }
        if (e->config.attached == nullptr) continue;
        if (BodyEntry* b = body_of(*e->config.attached); b != nullptr) b->riders.push_back(e.get());
      }
    }
    riders_dirty = false;
  }

  // --- parking ----------------------------------------------------------------------------------
  //
  // A body that has slept for kParkAfterSteps, alone on scenery (no pair with anything that
  // moves or could move), is parked: it leaves Bullet's per-step lists and islands (see
  // SleepyWorld::park) and `bodies`/`colliders`, so resting crates by the thousand cost a step
  // next to nothing. It goes back the moment anything could move it: a pair with a body, a
  // character or anything not ours (the pair filter), scenery changing near it (wake_near), a
  // velocity, impulse, force or wake_up from code (Rigidbody), a field of the body or one of
  // its colliders or its transform changed (ParkedSet, at each refresh), its compound rebuilt, or
  // native code asking for its Bullet body. Back, it is the sleeping body it was: nothing a step
  // does to a sleeping body alone on scenery has any effect but zeroing its velocity, which is
  // already zero.
  static constexpr std::int64_t kParkAfterSteps = 60;
  // A body that could not park (a neighbour touches it, say) tries again this much later.
  static constexpr std::int64_t kParkRetrySteps = 300;

  void note_asleep(BodyEntry& b) {
    if (b.asleep_since < 0) {
      b.asleep_since = steps;
    } else if (steps - b.asleep_since >= kParkAfterSteps && steps >= b.park_retry) {
      park_candidates.push_back(&b);
    }
  }

  // The checks that need no pair: a dynamic body at rest, with colliders and nothing else on
  // its own object, not hanging from anything and with nothing hanging from it.
  [[nodiscard]] bool may_park(const BodyEntry& b) const {
    if (b.parked || !b.in_world || b.kinematic || !b.has_parts) return false;
    const btRigidBody& body = *b.body;
    if (body.getActivationState() != ISLAND_SLEEPING || body.getNumConstraintRefs() != 0) return false;
    if (!body.getLinearVelocity().isZero() || !body.getAngularVelocity().isZero()) return false;
    if (b.rb->pending_force_.sqr_length() > 0) return false;
    const Transform& t = b.rb->transform();
    if (t.parent() != nullptr || t.child_count() != 0 || b.riders.size() != b.parts.size()) return false;
    for (const ColliderEntry* part : b.parts) {
      if (&part->collider->transform() != &t || !part->built || part->bodies_seen != body_generation) return false;
    }
    std::size_t colliders_here = 0;
    for (const auto& c : t.game_object().components()) colliders_here += dynamic_cast<const Collider*>(c.get()) ? 1 : 0;
    return colliders_here == b.parts.size();
  }

  static void reject_if_candidate(const btCollisionObject* o, const btCollisionObject* other) {
    if (o->getUserIndex() != kBodyTag) return;
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    if (!b->park_ok) return;
    const PairRole r = role_of(other);
    if (!r.trigger && r.moving) b->park_ok = false;
  }

  void park_resting() {
    for (BodyEntry* b : park_candidates) b->park_ok = may_park(*b);
    // A pair with anything that moves or could move joins the two in one island: such a body
    // stays in the step.
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
      const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
      reject_if_candidate(a, b);
      reject_if_candidate(b, a);
    }
    bool any = false;
    for (BodyEntry* b : park_candidates) {
      if (b->park_ok) {
        park(*b);
        any = true;
      } else {
        b->park_retry = steps + kParkRetrySteps;
      }
      b->park_ok = false;
    }
    park_candidates.clear();
    if (!any) return;
    move_out(bodies, parked_bodies, [](const BodyEntry& b) { return b.parked; });
    move_out(colliders, parked_colliders, [](const ColliderEntry& e) { return e.body != nullptr && e.body->parked; });
  }

  void park(BodyEntry& b) {
    b.parked = true;
    b.rb->parked_ = true;
    world.park(*b.body);
    std::vector<const Collider*> parts;
    parts.reserve(b.parts.size());
    for (const ColliderEntry* part : b.parts) parts.push_back(part->collider);
    parked.add(*b.rb, parts);
  }

  // Back into the step; its entries rejoin the loops at the next merge_returning.
  void unpark(BodyEntry& b) {
    if (!b.parked) return;
    b.parked = false;
    b.rb->parked_ = false;
    b.asleep_since = steps;
    world.unpark(*b.body);
    unparked.push_back(b.rb);
  }

  void merge_returning() {
    if (unparked.empty()) return;
    parked.remove(std::move(unparked));
    unparked.clear();
    std::vector<std::unique_ptr<BodyEntry>> back_bodies;
    std::vector<std::unique_ptr<ColliderEntry>> back_colliders;
    move_out(parked_bodies, back_bodies, [](const BodyEntry& b) { return !b.parked; });
    move_out(parked_colliders, back_colliders,
             [](const ColliderEntry& e) { return e.body == nullptr || !e.body->parked; });
    merge_in_order(bodies, back_bodies);
    merge_in_order(colliders, back_colliders);
  }

  // Unparks every body a pair, a change near it or code asked for, and those whose fields or
  // transforms differ from when they were parked.
  void flush_wakes(bool check_fields = false, bool transforms_moved = false) {
    for (btRigidBody* body : wake_requests) unpark(*static_cast<BodyEntry*>(body->getUserPointer()));
    wake_requests.clear();
    if (check_fields && !parked.empty()) {
      changed_parked.clear();
      parked.changed(transforms_moved, changed_parked);
      for (const Rigidbody* rb : changed_parked) unpark(*body_of(*rb));
    }
    merge_returning();
  }

  void unpark_all() {
    for (auto& b : parked_bodies) unpark(*b);
    merge_returning();
  }

  template <class T, class Pred>
  static void move_out(std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to, Pred pred) {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (pred(*from[i])) {
        to.push_back(std::move(from[i]));
      } else {
        if (keep != i) from[keep] = std::move(from[i]);
        ++keep;
      }
    }
    from.resize(keep);
  }

  template <class T>
  static void merge_in_order(std::vector<std::unique_ptr<T>>& into, std::vector<std::unique_ptr<T>>& back) {
    if (back.empty()) return;
    const auto by_seq = [](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return a->seq < b->seq; };
    std::sort(back.begin(), back.end(), by_seq);
    const auto middle = static_cast<std::ptrdiff_t>(into.size());
    for (auto& p : back) into.push_back(std::move(p));
    std::inplace_merge(into.begin(), into.begin() + middle, into.end(), by_seq);
  }

  // A refresh reads a few fields of every collider and body: resting crates and scenery by the
  // thousand. The loops ask for the entries and components a few places ahead, so their memory
  // arrives while the ones before are compared instead of one after the other.
  static constexpr std::size_t kAhead = 4;

  // `stepping`: the step's own refresh, the one field changes are promised to (see Rigidbody):
  // only it reads the fields of parked bodies, a query's reads their transforms when one moved.
  void refresh(bool stepping = false) {
    const bool moved = Transform::watched_changes() != synced_changes;
    flush_wakes(stepping || moved, moved);
    if (bodies_built_at != body_generation) {  // only a new Rigidbody has no Bullet body yet
      for (auto& b : bodies) {
        if (!b->body) create_body(*b);
      }
      bodies_built_at = body_generation;
    }
    stale.clear();
    // Nothing a collider's Bullet side is built from changed since the last refresh: its
    // fields, a watched transform, or which colliders and bodies there are. Then every one is
    // as it was and none needs reading.
    const bool colliders_may_differ =
        moved || collider_field_changes() != synced_fields || colliders_seen != structure_changes;
    const std::size_t nc = colliders_may_differ ? colliders.size() : 0;
    for (std::size_t i = 0; i < nc; ++i) {
      if (i + 2 * kAhead < nc) __builtin_prefetch(colliders[i + 2 * kAhead].get());
      if (i + kAhead < nc) {
        const Collider* ahead = colliders[i + kAhead]->collider;
        __builtin_prefetch(ahead);
        __builtin_prefetch(&ahead->center);
      }
      ColliderEntry& e = *colliders[i];
      e.in_sync = unchanged(e, moved);
      if (e.in_sync) continue;
      stale.push_back(&e);
      ColliderConfig cfg = desired_config(e);
      if (!e.built || !(cfg == e.config)) build_collider(e, std::move(cfg));
    }
    flush_wakes();  // bodies a new or rebuilt collider joined or woke are in the body loop
    const std::size_t nb = bodies.size();
    for (std::size_t i = 0; i < nb; ++i) {
      if (i + 2 * kAhead < nb) __builtin_prefetch(bodies[i + 2 * kAhead].get());
      if (i + kAhead < nb) __builtin_prefetch(bodies[i + kAhead]->rb);
      BodyEntry& b = *bodies[i];
      const bool created = b.chain.empty();
      apply_body_props(b);
      // While no watched transform changed, every body's pose is the one last written or read.
      if (moved || created) {
        remember_body_chain(b);
        follow_transform(b);
      }
    }
    // In registration order, as they were found.
    for (ColliderEntry* e : stale) {
      push_pose(*e);
      remember_chain(*e);
    }
    flush_wakes();
    graveyard.clear();
    synced_changes = Transform::watched_changes();
    synced_fields = collider_field_changes();
    colliders_seen = structure_changes;
  }

  // Writes the poses of moving bodies to their transforms, and lists what moves.
  void write_back() {
    movers.clear();
    for (ColliderEntry* e : listed_riders) e->listed_moving = false;
    riders_before.swap(listed_riders);
    listed_riders.clear();
    for (auto& b : bodies) {
      b->moved = false;
      const bool moves = b->in_world && (b->kinematic || b->body->isActive());
      if (b->listed_moving && !moves) ++layout;  // came to rest, maybe where no one looked
      b->listed_moving = moves;
      if (moves) movers.push_back(b->body.get());
      if (b->kinematic || !b->body->isActive()) {
        if (parking && !b->kinematic) note_asleep(*b);
        continue;
      }
      b->asleep_since = -1;
      b->moved = true;
      const btTransform& t = b->body->getWorldTransform();
      Transform& tr = b->rb->transform();
      tr.set_position(to_vec(t.getOrigin()));
      tr.set_rotation(to_quat(t.getRotation()));
      b->pos = tr.position();
      b->rot = tr.rotation();
    }
    for (ColliderEntry* c : characters) {
      c->listed_moving = c->object != nullptr;
      if (c->listed_moving) movers.push_back(c->object.get());
    }
  }

  // [SECTION] the step and its trigger contacts -----------------------------------------------

  // Narrow-phase confirmation of a ghost's bounding-box pairs. A new contact needs the shapes
  // to touch; one that already touches holds until they are kKeepDistance apart, so a body
  // resting on a trigger's face does not enter it again at every step.
  static constexpr float kKeepDistance = 0.02f;

  [[nodiscard]] bool layers_interact(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (ignored_layers[static_cast<std::size_t>(a)] & (1u << static_cast<unsigned>(b))) == 0;
  }

  // Whether a contact of trigger `e` with collider `o` would count, shapes aside.
  [[nodiscard]] bool may_pair(const ColliderEntry& e, const ColliderEntry& o) const {
    if (&o == &e || leaving(*o.collider)) return false;
    if (!e.moving() && !o.moving()) return false;  // scenery never enters scenery
    if (e.config.attached != nullptr && e.config.attached == o.config.attached) return false;
    if (&o.collider->game_object() == &e.collider->game_object()) return false;
    return layers_interact(e.collider->game_object().layer(), o.collider->game_object().layer());
  }

  // The same for every part of a collision object: when none could count, the pair needs no
  // narrow phase at all.
  [[nodiscard]] bool may_touch(const ColliderEntry& e, const btCollisionObject* other) const {
    if (other->getUserIndex() == kColliderTag) {
      return may_pair(e, *static_cast<const ColliderEntry*>(other->getUserPointer()));
    }
    if (other->getUserIndex() == kBodyTag) {
      const auto* b = static_cast<const BodyEntry*>(other->getUserPointer());
      return std::any_of(b->parts.begin(), b->parts.end(),
                         [&](const ColliderEntry* part) { return may_pair(e, *part); });
    }
    return false;
  }

  void find_contacts() {
    found.clear();
    for (auto& ep : colliders) {
      ColliderEntry& e = *ep;
      if (!e.config.trigger || !e.object || leaving(*e.collider)) continue;
      auto* ghost = static_cast<btPairCachingGhostObject*>(e.object.get());
      btBroadphasePairArray& pairs = ghost->getOverlappingPairCache()->getOverlappingPairArray();
      for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& p = pairs[i];
        auto* a = static_cast<btCollisionObject*>(p.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p.m_pProxy1->m_clientObject);
        btCollisionObject* other = a == ghost ? b : a;
        if (!may_touch(e, other)) continue;
        // The pair's own algorithm, kept in the ghost's pair cache for as long as the pair
        // exists (the cache frees it with the pair), so a step builds nothing.
        const btCollisionObjectWrapper wa(nullptr, ghost->getCollisionShape(), ghost, ghost->getWorldTransform(), -1,
                                          -1);
        const btCollisionObjectWrapper wb(nullptr, other->getCollisionShape(), other, other->getWorldTransform(), -1,
                                          -1);
        auto& cached = const_cast<btBroadphasePair&>(p);
        if (cached.m_algorithm == nullptr) {
          cached.m_algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        }
        if (cached.m_algorithm == nullptr) continue;
        ConfirmResult cb(&wa, &wb, kKeepDistance);
        cached.m_algorithm->processCollision(&wa, &wb, world.getDispatchInfo(), &cb);
        for (int k = 0; k < cb.count; ++k) {
          Collider* oc = collider_of(other, cb.indices[static_cast<std::size_t>(k)]);
          if (oc == nullptr || oc == e.collider) continue;
          ColliderEntry* oe = entry_of(*oc);
          if (oe == nullptr || !may_pair(e, *oe)) continue;
          const Pair pair{e.collider, oc};
          if (cb.distances[static_cast<std::size_t>(k)] > 0 &&
              !std::binary_search(touching.begin(), touching.end(), pair.key()))
            continue;
          if (oe->config.trigger) {
            // Two triggers see each other from both sides; keep the first.
            const auto key = pair.key();
            if (std::any_of(found.begin(), found.end(), [&](const Pair& f) { return f.key() == key; })) continue;
          }
          found.push_back(pair);
        }
      }
    }
    events.clear();
    for (const Pair& p : found) {
      if (!std::binary_search(touching.begin(), touching.end(), p.key())) events.emplace_back(p.trigger, p.other);
    }
    touching.clear();
    for (const Pair& p : found) touching.push_back(p.key());
    std::sort(touching.begin(), touching.end());
  }

  void call_side(Collider& self, const Ref<Collider>& other) {
    receivers.clear();
    for (const auto& c : self.game_object().components()) {
      if (!c->is_destroyed() && c->enabled()) receivers.emplace_back(c.get());
    }
    // Receivers are copied: a callback may add or remove components.
    std::vector<Ref<Component>> batch;
    batch.swap(receivers);
    for (auto& r : batch) {
      if (!other) break;
      Component* c = r.get();
      if (c == nullptr || c->is_destroyed() || !c->enabled()) continue;
      Collider& party = *other;
      c->runtime().guarded(*c, "on_trigger_enter", [c, &party] { c->on_trigger_enter(party); });
    }
    batch.clear();
    receivers.swap(batch);  // keep the capacity for the next call
  }

  void dispatch(Collider& a, Collider& b) {
    const Ref<Collider> ra(a);
    const Ref<Collider> rb(b);
    call_side(a, rb);
    if (ra && rb) call_side(b, ra);
  }

  void dispatch_events() {
    // Events are copied: a callback may step nothing, but it may remove colliders, which
    // rewrites the contact lists.
    auto batch = std::move(events);
    events.clear();
    for (auto& [ra, rb] : batch) {
      Collider* a = ra.get();
      Collider* b = rb.get();
      if (a == nullptr || b == nullptr) continue;
      // A collider that left the world during an earlier callback of this step has no contacts.
      if (entry_of(*a) == nullptr || entry_of(*b) == nullptr || leaving(*a) || leaving(*b)) continue;
      dispatch(*a, *b);
    }
    batch.clear();
    if (events.empty()) events = std::move(batch);
  }

  void step(float dt) {
    refresh(true);
    world.stepSimulation(dt, 0, dt);
    ++steps;
    const bool was_synced = Transform::watched_changes() == synced_changes;
    write_back();
    if (riders_dirty) rebuild_riders();
    for (auto& b : bodies) {
      if (!b->moved) continue;
      for (ColliderEntry* e : b->riders) {
        if (e->object && !e->is_character && !e->listed_moving) {
          e->listed_moving = true;
          movers.push_back(e->object.get());
          listed_riders.push_back(e);
        }
        if (unchanged(*e)) continue;
        push_pose(*e);
        remember_chain(*e);
      }
    }
    if (listed_riders != riders_before) ++layout;
    // The write-back moved bodies and their riders only, and the riders are in line again.
    if (was_synced && carry_riders_only && !riders_dirty) synced_changes = Transform::watched_changes();
    if (!park_candidates.empty()) park_resting();
    world.updateAabbs();
    world.computeOverlappingPairs();
    find_contacts();
    dispatch_events();
  }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {
  impl_->hook = runtime.add_hook(FramePhase::Physics, "physics", [this](float dt) { step(dt); });
}

PhysicsWorld::~PhysicsWorld() { impl_->runtime.remove_hook(impl_->hook); }

void PhysicsWorld::step(float dt) { impl_->step(dt); }

void PhysicsWorld::ignore_layer_collision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  const auto ua = static_cast<std::size_t>(a);
  const auto ub = static_cast<std::size_t>(b);
  if (ignore) {
    impl_->ignored_layers[ua] |= 1u << ub;
    impl_->ignored_layers[ub] |= 1u << ua;
  } else {
    impl_->ignored_layers[ua] &= ~(1u << ub);
    impl_->ignored_layers[ub] &= ~(1u << ua);
  }
}

bool PhysicsWorld::layers_interact(int a, int b) const { return impl_->layers_interact(a, b); }
void PhysicsWorld::refresh() { impl_->refresh(); }
std::int64_t PhysicsWorld::step_count() const { return impl_->steps; }
std::size_t PhysicsWorld::contact_count() const { return impl_->touching.size(); }
std::int64_t PhysicsWorld::shape_build_count() const { return impl_->shape_builds; }
void* PhysicsWorld::native_world() const { return &impl_->world; }

Vec3 PhysicsWorld::gravity() const { return to_vec(impl_->world.getGravity()); }

void PhysicsWorld::set_gravity(Vec3 g) {
  impl_->unpark_all();  // every body feels it
  impl_->world.setGravity(to_bt(g));
  for (auto& b : impl_->bodies) {
    if (b->body && b->gravity) {
      b->body->setGravity(to_bt(g));
      b->body->activate(true);
    }
  }
}

void PhysicsWorld::add_collider(Collider& c) {
  if (impl_->entry_of(c) != nullptr) return;
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->seq = impl_->next_seq++;
  e->is_character = dynamic_cast<CharacterController*>(&c) != nullptr;
  if (e->is_character) impl_->characters.push_back(e.get());
  impl_->collider_index.emplace(&c, e.get());
  impl_->colliders.push_back(std::move(e));
  ++impl_->structure_changes;
}

void PhysicsWorld::remove_collider(Collider& c) {
  ColliderEntry* e = impl_->entry_of(c);
  if (e == nullptr) return;
  impl_->detach_part(*e);  // a part's body is rebuilt and woken
  impl_->merge_returning();
  // Whatever rested on scenery falls; a trigger supports nothing.
  if (e->object && !e->config.trigger) impl_->wake_near(*e->object);
  impl_->remove_own_object(*e);
  impl_->forget_pairs(&c);
  std::erase_if(impl_->events, [&](const auto& ev) { return ev.first.get() == &c || ev.second.get() == &c; });
  impl_->collider_index.erase(&c);
  impl_->riders_dirty = true;
  ++impl_->structure_changes;
  std::erase(impl_->characters, e);
  std::erase_if(impl_->colliders, [e](const auto& p) { return p.get() == e; });
  impl_->graveyard.clear();
}

void PhysicsWorld::add_rigidbody(Rigidbody& rb) {
  if (impl_->body_of(rb) != nullptr) return;
  auto b = std::make_unique<BodyEntry>();
  b->rb = &rb;
  b->seq = impl_->next_seq++;
  ++impl_->body_generation;
  ++impl_->structure_changes;
  impl_->riders_dirty = true;
  impl_->body_index.emplace(&rb, b.get());
  impl_->bodies.push_back(std::move(b));
}

void PhysicsWorld::remove_rigidbody(Rigidbody& rb) {
  BodyEntry* b = impl_->body_of(rb);
  if (b == nullptr) return;
  impl_->unpark(*b);
  impl_->merge_returning();
  if (b->body) {
    std::erase(impl_->wake_requests, b->body.get());
    std::erase(impl_->park_candidates, b);
    rb.pending_velocity_ = to_vec(b->body->getLinearVelocity());
    rb.pending_angular_velocity_ = to_vec(b->body->getAngularVelocity());
    if (b->in_world) {
      impl_->wake_near(*b->body);  // whatever rested on it falls
      impl_->left_world(b->body.get(), b->listed_moving);
      impl_->world.removeRigidBody(b->body.get());
    }
  }
  // Its colliders fall back to static ones (or join a body further up) at the next refresh.
  for (ColliderEntry* part : b->parts) {
    part->body = nullptr;
    part->built = false;
  }
  for (auto& e : impl_->colliders) {
    if (e->config.attached == &rb) e->built = false;
  }
  ++impl_->body_generation;
  ++impl_->structure_changes;
  impl_->riders_dirty = true;
  rb.body_ = nullptr;
  impl_->body_index.erase(&rb);
  std::erase_if(impl_->bodies, [b](const auto& p) { return p.get() == b; });
}

bool PhysicsWorld::has_rigidbody(const Rigidbody& rb) const { return impl_->body_of(rb) != nullptr; }

void* PhysicsWorld::native_body(const Rigidbody& rb) {
  if (impl_->body_of(rb) == nullptr) return nullptr;
  impl_->refresh();
  BodyEntry* b = impl_->body_of(rb);
  if (b == nullptr) return nullptr;
  impl_->unpark(*b);  // native code may move it as it likes
  impl_->merge_returning();
  return b->body.get();
}

void* PhysicsWorld::find_native_body(const Rigidbody& rb) const {
  if (rb.parked_) {
    if (BodyEntry* b = impl_->body_of(rb)) {
      impl_->unpark(*b);
      impl_->merge_returning();
    }
  }
  return rb.body_;
}

void PhysicsWorld::wake_parked(const Rigidbody& rb) {
  if (BodyEntry* b = impl_->body_of(rb); b != nullptr && b->parked) impl_->wake_requests.push_back(b->body.get());
}

void PhysicsWorld::set_parking(bool on) {
  impl_->parking = on;
  if (!on) impl_->unpark_all();
}

std::size_t PhysicsWorld::parked_count() const { return impl_->parked.size(); }

void PhysicsWorld::inject_trigger_enter(Collider& a, Collider& b) { impl_->dispatch(a, b); }

// [SECTION] queries ------------------------------------------------------------------------------

namespace {

bool is_trigger_object(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  bool hit_triggers;
  int index = -1;
  RayCallback(const btVector3& from, const btVector3& to, bool triggers)
      : ClosestRayResultCallback(from, to), hit_triggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return hit_triggers || !is_trigger_object(o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* ignore;
  int index = -1;
  SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* ign)
      : ClosestConvexResultCallback(from, to), ignore(ign) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != ignore && !is_trigger_object(o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    if (r.m_hitCollisionObject == ignore) return 1;
    index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
};

}  // namespace

namespace {

// The closest hit of the segment from `from` along `dir`, found by `test(a, b, callback)`; `W` is
// the world's implementation (refreshed first, so the ray sees what was set this frame).
template <class W, class Test>
bool cast_ray(W& w, Vec3 from, Vec3 dir, float max_distance, RaycastHit* out, bool hit_triggers, Test&& test) {
  const Vec3 d = dir.normalized();
  if (d.sqr_length() == 0 || !(max_distance > 0)) return false;
  w.refresh();
  const btVector3 a = to_bt(from);
  const btVector3 b = to_bt(from + d * max_distance);
  RayCallback cb(a, b, hit_triggers);
  test(a, b, cb);
  if (!cb.hasHit()) return false;
  if (out != nullptr) {
    out->point = to_vec(cb.m_hitPointWorld);
    out->normal = to_vec(cb.m_hitNormalWorld.normalized());
    out->distance = cb.m_closestHitFraction * max_distance;
    out->collider = w.collider_of(cb.m_collisionObject, cb.index);
  }
  return true;
}

}  // namespace

bool PhysicsWorld::raycast(Vec3 from, Vec3 dir, float max_distance, RaycastHit* out, bool hit_triggers) {
  return cast_ray(*impl_, from, dir, max_distance, out, hit_triggers,
                  [&](const btVector3& a, const btVector3& b, RayCallback& cb) { impl_->world.rayTest(a, b, cb); });
}

bool PhysicsWorld::raycast(Vec3 from, Vec3 dir, float max_distance, NearbyObjects& near, RaycastHit* out,
                           bool hit_triggers) {
  return cast_ray(*impl_, from, dir, max_distance, out, hit_triggers,
                  [&](const btVector3& a, const btVector3& b, RayCallback& cb) {
                    PhysicsNative::ray_test(*this, near, a, b, static_cast<btCollisionWorld::RayResultCallback*>(&cb));
                  });
}

PhysicsWorld::Candidates PhysicsWorld::candidates(NearbyObjects& near, Vec3 lo, Vec3 hi) {
  Impl& w = *impl_;
  if (near.layout_ != w.layout || lo.x < near.x0_ || lo.z < near.z0_ || hi.x > near.x1_ || hi.z > near.z1_) {
    near.x0_ = lo.x - near.reach_;
    near.z0_ = lo.z - near.reach_;
    near.x1_ = hi.x + near.reach_;
    near.z1_ = hi.z + near.reach_;
    near.objects_.clear();
    struct Collect : btBroadphaseAabbCallback {
      std::vector<void*>* out = nullptr;
      bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(proxy->m_clientObject);
        return true;
      }
    } collect;
    collect.out = &near.objects_;
    // Open upwards and downwards: a ray from high above (the camera's look at the ground)
    // stays inside.
    constexpr float kOpen = 1e18f;
    w.broadphase.aabbTest(btVector3(near.x0_, -kOpen, near.z0_), btVector3(near.x1_, kOpen, near.z1_), collect);
    near.layout_ = w.layout;
    near.cx1_ = near.cx0_ - 1;  // the smaller area goes with it
  }
  if (lo.x < near.cx0_ || lo.z < near.cz0_ || hi.x > near.cx1_ || hi.z > near.cz1_) {
    // What does not move keeps its bounds (or shrinks them to its exact box) until the layout
    // moves on, so an object whose bounds miss this area cannot meet a ray inside it; what
    // moves is on the movers' list. The margin is far above rounding in a ray's slab test.
    const float reach = near.reach_ * 0.5f;
    near.cx0_ = std::max(lo.x - reach, near.x0_);
    near.cz0_ = std::max(lo.z - reach, near.z0_);
    near.cx1_ = std::min(hi.x + reach, near.x1_);
    near.cz1_ = std::min(hi.z + reach, near.z1_);
    constexpr float kMargin = 0.01f;
    near.close_.clear();
    for (void* p : near.objects_) {
      const auto* proxy = static_cast<const btDbvtProxy*>(static_cast<btCollisionObject*>(p)->getBroadphaseHandle());
      if (proxy != nullptr && proxy->leaf != nullptr) {
        const btVector3& mins = proxy->leaf->volume.Mins();
        const btVector3& maxs = proxy->leaf->volume.Maxs();
        if (maxs.x() < near.cx0_ - kMargin || mins.x() > near.cx1_ + kMargin || maxs.z() < near.cz0_ - kMargin ||
            mins.z() > near.cz1_ + kMargin) {
          continue;
        }
      }
      near.close_.push_back(p);
    }
  }
  return {&near.close_, &w.movers};
}

bool PhysicsWorld::sweep_capsule(Vec3 from, Vec3 to, float radius, float height, const Collider* ignore,
                                 RaycastHit* out) {
  const float length = (to - from).length();
  if (length <= 0) return false;
  const float r = std::max(radius, kMinExtent);
  const float cylinder = height - 2 * r;
  const btCollisionObject* ignored = nullptr;
  if (ignore != nullptr) {
    if (ColliderEntry* e = impl_->entry_of(*ignore); e != nullptr) ignored = e->object.get();
  }
  const btTransform a = pose(from, Quat::identity());
  const btTransform b = pose(to, Quat::identity());
  SweepCallback cb(a.getOrigin(), b.getOrigin(), ignored);
  // Shapes on the stack: a character sweeps several times a step and should not allocate.
  if (cylinder > kMinExtent) {
    const btCapsuleShape shape(r, cylinder);
    impl_->world.convexSweepTest(&shape, a, b, cb);
  } else {
    const btSphereShape shape(r);
    impl_->world.convexSweepTest(&shape, a, b, cb);
  }
  if (!cb.hasHit()) return false;
  if (out != nullptr) {
    out->point = to_vec(cb.m_hitPointWorld);
    out->normal = to_vec(cb.m_hitNormalWorld.normalized());
    out->distance = cb.m_closestHitFraction * length;
    out->collider = impl_->collider_of(cb.m_hitCollisionObject, cb.index);
  }
  return true;
}

Collider* PhysicsWorld::collider_of_native(const void* native_object) const {
  return impl_->collider_of(static_cast<const btCollisionObject*>(native_object), -1);
}

}  // namespace pitlane
