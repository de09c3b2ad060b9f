#pragma once
// Helpers the gameplay builder uses to place 3D things: a shape with its look and, when asked,
// a collider (solid or trigger) of the same size. Like ui_kit, they only create and set.

#include <string>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/render/renderer.h"

namespace pitlane {
class GameObject;
class Transform;
}  // namespace pitlane

namespace pitlane::content {

enum class Body { None, Solid, Trigger };

struct Look {
  MeshKind mesh = MeshKind::Box;
  Color color = Color::white();
  Texture texture;
  Vec2 texture_scale{1, 1};
};

inline Look plain(MeshKind mesh, Color color) {
  Look l;
  l.mesh = mesh;
  l.color = color;
  return l;
}
inline Look textured(MeshKind mesh, Texture texture, Vec2 scale = {1, 1}) {
  Look l;
  l.mesh = mesh;
  l.texture = std::move(texture);
  l.texture_scale = scale;
  return l;
}

// A shape of `size` (full extents) at a local position under `parent` (nullptr: a scene root).
GameObject& make_shape(Transform* parent, std::string name, Vec3 position, Vec3 size, Look look,
                       Body body = Body::None);
// An empty object (a point, a group) at a local position.
GameObject& make_point(Transform* parent, std::string name, Vec3 position);

// Heading (degrees about up, 0 facing +z) from one ground point to another.
float heading_between(Vec3 from, Vec3 to);

}  // namespace pitlane::content
