/*
 * Places 3D objects in a scene: make_point creates and positions an object, and make_shape builds
 * on it with a renderer and, if asked, a collider matched to the mesh.
 */
#include "content/world_kit.h"

#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"

namespace pitlane::content {

GameObject& make_point(Transform* parent, std::string name, Vec3 position) {
  // Without a parent no runtime is at hand: the scene being built is the current runtime's.
  Runtime& rt = parent != nullptr ? parent->game_object().runtime() : Runtime::current();
  GameObject& o = rt.create_object(std::move(name), parent);
  o.transform().set_local_position(position);
  return o;
}

GameObject& make_shape(Transform* parent, std::string name, Vec3 position, Vec3 size, Look look, Body body) {
  GameObject& o = make_point(parent, std::move(name), position);
  auto& r = o.add_component<Renderer>();
  r.mesh = look.mesh;
  r.size = size;
  r.material.color = look.color;
  r.material.main_texture = std::move(look.texture);
  r.material.main_texture_scale = look.texture_scale;
  if (body != Body::None) {
    Collider* collider = nullptr;
    // A sphere's radius comes from size.x alone, so 2 gives 1; every other mesh kind gets a box of
    // the full size.
    if (look.mesh == MeshKind::Sphere) {
      auto& s = o.add_component<SphereCollider>();
      s.radius = size.x * 0.5f;
      collider = &s;
    } else {
      auto& b = o.add_component<BoxCollider>();
      b.size = size;
      collider = &b;
    }
    collider->is_trigger = body == Body::Trigger;
  }
  return o;
}

// Passing x before z puts 0 on +z and 90 on +x: from the origin, (5, 0, 0) gives 90 and (-5, 0, 0)
// gives -90. Height plays no part.
float heading_between(Vec3 from, Vec3 to) { return std::atan2(to.x - from.x, to.z - from.z) * 180.0f / 3.14159265f; }

}  // namespace pitlane::content
