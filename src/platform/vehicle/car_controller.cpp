#include "platform/vehicle/car_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_native.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pitlane {

namespace {

Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Bullet's default raycaster stops at the first thing a ray meets, trigger volumes included,
// and would leave a wheel hanging inside a checkpoint. This one sees only solid colliders and
// never the car's own chassis.
class SolidGroundRaycaster : public btVehicleRaycaster {
 public:
  SolidGroundRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}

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
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
    if (body == nullptr) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return body;
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject& chassis_;
};

float clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

bool held(const Input& in, KeyCode a, KeyCode b) { return in.get_key(a) || in.get_key(b); }

}  // namespace

struct CarController::Vehicle {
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
  btDiscreteDynamicsWorld& world = PhysicsNative::world(runtime().module<PhysicsWorld>());
  v->raycaster = std::make_unique<SolidGroundRaycaster>(world, *v->body);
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

void CarController::fixed_update() {
  auto* rb = game_object().get_component<Rigidbody>();
  void* native = nullptr;
  if (rb != nullptr) {
    // Once built, the body is found without a refresh; the step's own refresh follows.
    native = PhysicsNative::find_body(runtime().module<PhysicsWorld>(), *rb);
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
  if (player_input) {
    const Input& in = runtime().input();
    throttle += (held(in, KeyCode::W, KeyCode::UpArrow) ? 1.0f : 0.0f) -
                (held(in, KeyCode::S, KeyCode::DownArrow) ? 1.0f : 0.0f) + in.axis("Vertical");
    steer += (held(in, KeyCode::D, KeyCode::RightArrow) ? 1.0f : 0.0f) -
             (held(in, KeyCode::A, KeyCode::LeftArrow) ? 1.0f : 0.0f) + in.axis("Horizontal");
    if (in.get_key(KeyCode::Space)) brake = 1;
  }
  throttle = clamp1(throttle);
  steer = clamp1(steer);
  brake = std::clamp(brake, 0.0f, 1.0f);

  const float dt = runtime().time().fixed_delta_time;
  const float forward = forward_speed();
  // Asking for the other direction while still rolling brakes first, as drivers expect.
  float engine = throttle;
  if ((throttle < 0 && forward > 1.0f) || (throttle > 0 && forward < -1.0f)) {
    brake = std::max(brake, std::fabs(throttle));
    engine = 0;
  }
  if (speed_kmh() >= max_speed_kmh && engine * forward > 0) engine = 0;

  const float step = steer_speed * dt;
  v.steer += std::clamp(steer - v.steer, -step, step);
  // Less lock at speed keeps a keyboard from flipping the car.
  const float speed_factor = 1.0f - 0.6f * std::clamp(speed_kmh() / std::max(max_speed_kmh, 1.0f), 0.0f, 1.0f);
  // With the axle along -X, a positive Bullet steering angle turns the wheels to the right.
  const float angle = v.steer * max_steer_degrees * kDegToRad * speed_factor;

  const float wheel_brake = brake > 0 ? brake * max_brake : (engine == 0 ? rolling_resistance : 0.0f);
  for (int i = 0; i < kWheelCount; ++i) {
    const bool front = i < 2;
    v.vehicle->setSteeringValue(front ? angle : 0.0f, i);
    v.vehicle->applyEngineForce(front ? 0.0f : engine * max_engine_force, i);
    v.vehicle->setBrake(wheel_brake, i);
  }
  v.vehicle->updateVehicle(dt);

  applied_throttle_ = throttle;
  applied_steer_ = v.steer;
  applied_brake_ = brake;
}

void CarController::on_disable() { vehicle_.reset(); }

bool CarController::is_ready() const { return vehicle_ != nullptr; }

float CarController::speed_kmh() const {
  const auto* rb = game_object().get_component<Rigidbody>();
  return rb != nullptr ? rb->velocity().length() * 3.6f : 0.0f;
}

float CarController::forward_speed() const {
  const auto* rb = game_object().get_component<Rigidbody>();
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

}  // namespace pitlane
