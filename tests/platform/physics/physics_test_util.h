#pragma once
// Small scene pieces shared by the physics tests.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace pitlane::testing {

// Records every trigger contact its object receives, with what the world looked like then.
struct TriggerLog : Component {
  struct Hit {
    std::string other;
    std::int64_t physics_steps;  // steps the world had taken when the callback ran
    Vec3 own_position;
    Vec3 other_position;
  };
  std::vector<Hit> hits;
  void on_trigger_enter(Collider& other) override {
    hits.push_back({other.name(), runtime().service<PhysicsWorld>().step_count(), transform().position(),
                    other.transform().position()});
  }
};

// A 40 x 1 x 40 static floor whose top face is at y = 0.
inline GameObject& make_floor(Runtime& rt, std::string name = "Floor") {
  GameObject& o = rt.create_object(std::move(name));
  o.transform().set_position({0, -0.5f, 0});
  o.add_component<BoxCollider>().size = {40, 1, 40};
  return o;
}

inline GameObject& make_ball(Runtime& rt, Vec3 at, float radius = 0.5f, std::string name = "Ball") {
  GameObject& o = rt.create_object(std::move(name));
  o.transform().set_position(at);
  o.add_component<SphereCollider>().radius = radius;
  o.add_component<Rigidbody>();
  return o;
}

inline GameObject& make_trigger_box(Runtime& rt, Vec3 at, Vec3 size, std::string name = "Trigger") {
  GameObject& o = rt.create_object(std::move(name));
  o.transform().set_position(at);
  auto& box = o.add_component<BoxCollider>();
  box.size = size;
  box.is_trigger = true;
  return o;
}

}  // namespace pitlane::testing
