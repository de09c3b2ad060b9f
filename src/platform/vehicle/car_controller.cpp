#include "platform/vehicle/car_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_native.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/drive_input.h"

namespace pitlane {

namespace {

Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Bullet's default raycaster stops at the first thing a ray meets, trigger volumes included,
// and would leave a wheel hanging inside a checkpoint. This one sees only solid colliders and
// never the car's own chassis. Its rays test only what lies around the car (and what moves):
// four short rays a step need not walk the whole world's bounds.
class SolidGroundRaycaster : public btVehicleRaycaster {
 public:
  SolidGroundRaycaster(PhysicsWorld& physics, const btCollisionObject& chassis)
      : physics_(physics), chassis_(chassis) {}

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* chassis;
      Callback(const btVector3& a, const btVector3& b, const btCollisionObject* c)
          : ClosestRayResultCallback(a, b), chassis(c) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != chassis && o->hasContactResponse();
      }
    };
    Callback cb(from, to, &chassis_);
    PhysicsNative::ray_test(physics_, near_, from, to, static_cast<btCollisionWorld::RayResultCallback*>(&cb));
    // The vehicle casts one ray per wheel, in wheel order, and keeps only a stand-in for what
    // each hit; the surfaces are read from these.
    const int wheel = next_wheel_++;
    if (wheel < CarController::kWheelCount) hits_[wheel] = cb.hasHit() ? cb.m_collisionObject : nullptr;
    if (!cb.hasHit()) return nullptr;
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
    if (body == nullptr) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return body;
  }

  void begin_step() {
    next_wheel_ = 0;
    for (auto& h : hits_) h = nullptr;
  }
  [[nodiscard]] const btCollisionObject* hit(int wheel) const { return hits_[wheel]; }

 private:
  PhysicsWorld& physics_;
  NearbyObjects near_;
  const btCollisionObject& chassis_;
  const btCollisionObject* hits_[CarController::kWheelCount] = {};
  int next_wheel_ = 0;
};

float clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

float mass_of(const btRigidBody& body) { return body.getInvMass() > 0 ? 1.0f / body.getInvMass() : 0.0f; }

bool held(const Input& in, KeyCode a, KeyCode b) { return in.get_key(a) || in.get_key(b); }

}  // namespace

struct CarController::Vehicle {
  PhysicsWorld* physics = nullptr;
  btRigidBody* body = nullptr;
  std::unique_ptr<SolidGroundRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  float steer = 0;  // eased steering input, -1..1
};

CarController::CarController() = default;
CarController::~CarController() = default;

void CarController::set_input(float throttle, float steer, float brake) {
  input_throttle_ = std::isfinite(throttle) ? clamp1(throttle) : 0;
  input_steer_ = std::isfinite(steer) ? clamp1(steer) : 0;
  input_brake_ = std::isfinite(brake) ? std::clamp(brake, 0.0f, 1.0f) : 0;
}

void CarController::awake() {
  GameObject& o = game_object();
  if (o.get_component<BoxCollider>() == nullptr) {
    auto& box = o.add_component<BoxCollider>();
    box.size = chassis_size;
    box.center = chassis_center;
  }
  if (o.get_component<Rigidbody>() == nullptr) o.add_component<Rigidbody>().mass = mass;
}

void CarController::build_vehicle(void* native) {
  auto v = std::make_unique<Vehicle>();
  v->body = static_cast<btRigidBody*>(native);
  v->physics = &runtime().module<PhysicsWorld>();
  v->raycaster = std::make_unique<SolidGroundRaycaster>(*v->physics, *v->body);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = suspension_stiffness;
  tuning.m_suspensionDamping = suspension_damping;
  tuning.m_suspensionCompression = suspension_compression;
  tuning.m_frictionSlip = friction_slip;
  // Room for the whole car's weight on one wheel, with margin for landing after a bump.
  tuning.m_maxSuspensionForce = std::max(1.0f / std::max(v->body->getInvMass(), 1e-6f), 1.0f) * 9.81f * 4.0f;
  tuning.m_maxSuspensionTravelCm = suspension_rest_length * 100.0f;
  v->vehicle = std::make_unique<btRaycastVehicle>(tuning, v->body, v->raycaster.get());
  v->vehicle->setCoordinateSystem(0, 1, 2);
  const btVector3 down(0, -1, 0);
  const btVector3 axle(-1, 0, 0);
  const float xs[kWheelCount] = {-track_half_width, track_half_width, -track_half_width, track_half_width};
  const float zs[kWheelCount] = {axle_half_distance, axle_half_distance, -axle_half_distance, -axle_half_distance};
  for (int i = 0; i < kWheelCount; ++i) {
    const bool front = i < 2;
    btWheelInfo& w = v->vehicle->addWheel(btVector3(xs[i], connection_height, zs[i]), down, axle,
                                          suspension_rest_length, wheel_radius, tuning, front);
    w.m_rollInfluence = roll_influence;
  }
  v->vehicle->resetSuspension();
  for (int i = 0; i < kWheelCount; ++i) v->vehicle->updateWheelTransform(i, false);
  vehicle_ = std::move(v);
}

Rigidbody* CarController::rigidbody() const {
  Rigidbody* rb = rigidbody_.get();
  if (rb == nullptr || rb->is_destroyed()) {
    rb = game_object().get_component<Rigidbody>();
    rigidbody_ = rb;
  }
  return rb;
}

void CarController::fixed_update() {
  Rigidbody* rb = rigidbody();
  void* native = nullptr;
  if (rb != nullptr) {
    // Once built, the body is found without a refresh; the step's own refresh follows.
    native = PhysicsNative::find_body(vehicle_ ? *vehicle_->physics : runtime().module<PhysicsWorld>(), *rb);
    if (native == nullptr) native = PhysicsNative::body(*rb);
  }
  if (native == nullptr) {
    vehicle_.reset();
    return;
  }
  // The body is rebuilt when the Rigidbody is re-enabled; the vehicle follows it.
  if (!vehicle_ || vehicle_->body != native) build_vehicle(native);
  Vehicle& v = *vehicle_;
  v.body->setActivationState(DISABLE_DEACTIVATION);

  float throttle = input_throttle_;
  float steer = input_steer_;
  float brake = input_brake_;
  bool handbrake = input_handbrake_;
  if (player_input) {
    const DriveInput* screen = runtime().find_service<DriveInput>();
    if (screen != nullptr && screen->movement_held_back()) {
      throttle = steer = brake = 0;
      handbrake = false;
    } else {
      const Input& in = runtime().input();
      throttle += (held(in, KeyCode::W, KeyCode::UpArrow) ? 1.0f : 0.0f) -
                  (held(in, KeyCode::S, KeyCode::DownArrow) ? 1.0f : 0.0f) + in.axis("Vertical");
      steer += (held(in, KeyCode::D, KeyCode::RightArrow) ? 1.0f : 0.0f) -
               (held(in, KeyCode::A, KeyCode::LeftArrow) ? 1.0f : 0.0f) + in.axis("Horizontal");
      handbrake = handbrake || in.get_key(KeyCode::Space);
      if (screen != nullptr) {
        throttle += screen->throttle;
        steer += screen->steer;
        handbrake = handbrake || screen->handbrake;
      }
    }
  }
  throttle = clamp1(throttle);
  steer = clamp1(steer);
  brake = std::clamp(brake, 0.0f, 1.0f);

  const float dt = runtime().time().fixed_delta_time;
  const float forward = forward_speed();
  const float kmh = speed_kmh();
  // Asking for the other direction while still rolling brakes first, as drivers expect.
  float engine = throttle;
  if ((throttle < 0 && forward > 1.0f) || (throttle > 0 && forward < -1.0f)) {
    brake = std::max(brake, std::fabs(throttle));
    engine = 0;
  }
  // The engine fades over the last 5% below its top speed instead of cutting out, which would
  // make the speed saw up and down.
  const float limit = engine >= 0 ? max_speed_kmh : max_reverse_kmh;
  const float fade = std::clamp((limit - kmh) / std::max(limit * 0.05f, 1.0f), 0.0f, 1.0f);
  if (engine * forward > 0) engine *= fade;

  const float step = steer_speed * dt;
  v.steer += std::clamp(steer - v.steer, -step, step);
  const float angle_degrees = v.steer * max_steer_degrees / (1.0f + kmh / std::max(steer_falloff_kmh, 1.0f));

  const float weight_impulse = mass_of(*v.body) * 9.81f * dt / kWheelCount;  // one wheel's load over a step
  const float brake_impulse = brake * brake_deceleration * mass_of(*v.body) * dt / kWheelCount;
  // Engine braking goes through the driven (rear) pair.
  const float engine_brake_impulse = throttle == 0 ? engine_braking * mass_of(*v.body) * dt / 2 : 0.0f;
  const bool standing = std::fabs(forward) < 0.3f && kmh < 1.5f;
  for (int i = 0; i < kWheelCount; ++i) {
    const bool front = i < 2;
    const SurfaceGrip ground = grip_of(surfaces_[i]);
    btWheelInfo& w = v.vehicle->getWheelInfo(i);
    w.m_frictionSlip = friction_slip * ground.grip * (!front && handbrake ? handbrake_grip : 1.0f);
    // Bullet reads the brake as the most a wheel's rolling friction may do in one step; it
    // never pushes the car backwards, so every drag below ends at rest.
    float wheel_brake = brake_impulse + ground.rolling * weight_impulse;
    if (!front) wheel_brake += engine_brake_impulse;
    if (!front && handbrake) wheel_brake = std::max(wheel_brake, weight_impulse * 4);
    if (standing && engine == 0) wheel_brake = std::max(wheel_brake, weight_impulse);  // parked
    // A driven wheel with engine force ignores its brake, so the ground's drag comes off the
    // force instead; a light throttle on heavy ground only holds the wheel back, never reverses it.
    const float asked = front ? 0.0f : engine * max_engine_force;
    const float drive = std::copysign(std::max(std::fabs(asked) - ground.rolling * weight_impulse / dt, 0.0f), asked);
    v.vehicle->setSteeringValue(front ? angle_degrees * kDegToRad : 0.0f, i);
    v.vehicle->applyEngineForce(drive, i);
    v.vehicle->setBrake(drive == 0 ? wheel_brake : 0.0f, i);
  }
  const btVector3 velocity = v.body->getLinearVelocity();
  v.body->applyCentralForce(-velocity * velocity.length() * drag_coefficient);
  apply_anti_roll();
  if (standing && engine == 0) hold_still(dt);
  v.raycaster->begin_step();
  v.vehicle->updateVehicle(dt);
  read_surfaces();

  applied_throttle_ = throttle;
  applied_steer_ = v.steer;
  applied_brake_ = brake;
  applied_handbrake_ = handbrake;
  applied_angle_ = angle_degrees;
}

void CarController::read_surfaces() {
  const PhysicsWorld& physics = *vehicle_->physics;
  for (int i = 0; i < kWheelCount; ++i) {
    const btWheelInfo& w = vehicle_->vehicle->getWheelInfo(i);
    surfaces_[i] = Surface::Asphalt;
    if (!w.m_raycastInfo.m_isInContact || vehicle_->raycaster->hit(i) == nullptr) continue;
    const Collider* ground = PhysicsNative::collider_of(physics, vehicle_->raycaster->hit(i));
    if (ground == nullptr) continue;
    GroundSeen& seen = ground_seen_[i];
    const GroundSurface* s = seen.surface.get();
    if (seen.collider != ground || s == nullptr || s->is_destroyed() || &s->game_object() != &ground->game_object()) {
      GroundSurface* found = ground->game_object().get_component<GroundSurface>();
      seen.collider = ground;
      seen.surface = found;
      s = found;
    }
    if (s != nullptr) surfaces_[i] = s->at(to_vec(w.m_raycastInfo.m_contactPointWS));
  }
}

void CarController::hold_still(float dt) {
  // Bullet's tyres take only a fraction of a wheel's slip off per step, sideways and under the
  // brake alike, so a stopped car creeps down the fall line of a slope (about 1 km/h on 11
  // degrees). Standing tyres hold it there, as far as their grip allows: its speed along the
  // ground and what gravity adds to it in this step are taken off.
  btRigidBody& body = *vehicle_->body;
  float grip = 0;
  for (int i = 0; i < kWheelCount; ++i) {
    const btWheelInfo& w = vehicle_->vehicle->getWheelInfo(i);
    if (!w.m_raycastInfo.m_isInContact) return;
    grip += w.m_frictionSlip / kWheelCount;
  }
  const btMatrix3x3& basis = body.getWorldTransform().getBasis();
  const btVector3 gravity = PhysicsNative::world(runtime().module<PhysicsWorld>()).getGravity();
  const float mass = mass_of(body);
  const float most = grip * mass * gravity.length() * dt;
  for (const btVector3& axis : {basis.getColumn(0), basis.getColumn(2)}) {  // across and along
    const float slip = body.getLinearVelocity().dot(axis) + gravity.dot(axis) * dt;
    body.applyCentralImpulse(axis * -std::clamp(slip * mass, -most, most));
  }
}

void CarController::apply_anti_roll() {
  // Each axle's bar pushes the more extended wheel down and the more compressed one up, by how
  // far their suspensions differ, which is what keeps the body flat in a turn.
  btRaycastVehicle& car = *vehicle_->vehicle;
  btRigidBody& body = *vehicle_->body;
  const btVector3 up = car.getChassisWorldTransform().getBasis().getColumn(1);
  const float k = anti_roll * mass_of(body);
  for (int axle = 0; axle < 2; ++axle) {
    const btWheelInfo& left = car.getWheelInfo(axle * 2);
    const btWheelInfo& right = car.getWheelInfo(axle * 2 + 1);
    auto extension = [](const btWheelInfo& w) {
      return w.m_raycastInfo.m_isInContact ? w.m_raycastInfo.m_suspensionLength / w.getSuspensionRestLength() : 1.0f;
    };
    const float force = (extension(left) - extension(right)) * k;
    const btVector3 origin = body.getCenterOfMassPosition();
    if (left.m_raycastInfo.m_isInContact) body.applyForce(up * -force, left.m_raycastInfo.m_contactPointWS - origin);
    if (right.m_raycastInfo.m_isInContact) body.applyForce(up * force, right.m_raycastInfo.m_contactPointWS - origin);
  }
}

void CarController::stop() {
  if (Rigidbody* rb = rigidbody()) {
    rb->set_velocity(Vec3::zero());
    rb->set_angular_velocity(Vec3::zero());
  }
  if (vehicle_) {
    vehicle_->steer = 0;
    // A car put somewhere else starts on settled springs: what they held where it was would
    // kick it over where it lands.
    vehicle_->vehicle->resetSuspension();
    for (int i = 0; i < kWheelCount; ++i) {
      btWheelInfo& w = vehicle_->vehicle->getWheelInfo(i);
      w.m_deltaRotation = 0;
      w.m_raycastInfo.m_isInContact = false;
    }
  }
}

Surface CarController::wheel_surface(int i) const {
  return i >= 0 && i < kWheelCount ? surfaces_[i] : Surface::Asphalt;
}

void CarController::on_disable() { vehicle_.reset(); }

bool CarController::is_ready() const { return vehicle_ != nullptr; }

float CarController::speed_kmh() const {
  const Rigidbody* rb = rigidbody();
  return rb != nullptr ? rb->velocity().length() * 3.6f : 0.0f;
}

float CarController::forward_speed() const {
  const Rigidbody* rb = rigidbody();
  return rb != nullptr ? dot(rb->velocity(), transform().forward()) : 0.0f;
}

Vec3 CarController::wheel_position(int i) const {
  if (!vehicle_ || i < 0 || i >= kWheelCount) return transform().position();
  return to_vec(vehicle_->vehicle->getWheelInfo(i).m_worldTransform.getOrigin());
}

Quat CarController::wheel_rotation(int i) const {
  if (!vehicle_ || i < 0 || i >= kWheelCount) return transform().rotation();
  const btQuaternion q = vehicle_->vehicle->getWheelInfo(i).m_worldTransform.getRotation();
  return {q.x(), q.y(), q.z(), q.w()};
}

bool CarController::wheel_on_ground(int i) const {
  if (!vehicle_ || i < 0 || i >= kWheelCount) return false;
  return vehicle_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

CarController::WheelContact CarController::wheel_contact(int i) const {
  WheelContact c;
  c.point = wheel_position(i);
  if (!wheel_on_ground(i)) return c;
  const btWheelInfo::RaycastInfo& ray = vehicle_->vehicle->getWheelInfo(i).m_raycastInfo;
  c.on_ground = true;
  c.point = to_vec(ray.m_contactPointWS);
  c.normal = to_vec(ray.m_contactNormalWS);
  return c;
}

}  // namespace pitlane
