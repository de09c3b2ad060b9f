#pragma once
// Renderer: what the front end draws for an object: a simple mesh of a given size with its
// own material. Each renderer owns its material, so scrolling one road's texture moves no
// other road.

#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/render/mesh.h"

namespace pitlane {

// Custom: the renderer's own triangles (custom_mesh), at its transform.
enum class MeshKind { Box, Sphere, Cylinder, Capsule, Plane, Custom };

struct Material {
  static constexpr std::string_view kMainTexture = "_MainTex";

  Texture main_texture;            // none: plain colour
  Vec2 main_texture_offset{0, 0};  // texture coordinates, wrapping
  Vec2 main_texture_scale{1, 1};
  Color color = Color::white();

  // Offset of a texture property by its shader name; only "_MainTex" exists here, other names
  // are ignored and answer false.
  bool set_texture_offset(std::string_view property, Vec2 offset);
  [[nodiscard]] Vec2 texture_offset(std::string_view property) const;
};

class Renderer : public Component {
 public:
  Material material;
  MeshKind mesh = MeshKind::Box;
  Vec3 size{1, 1, 1};      // world units along the local axes, before the transform's scale
  MeshHandle custom_mesh;  // drawn when mesh is Custom
  // Drawn instead of custom_mesh where the object is far enough away that fewer triangles show
  // no difference (none: custom_mesh at every distance). A hint for drawing only.
  MeshHandle far_mesh;
  // A surface lying on the ground (the ground itself, a road, a kerb): the front end draws these
  // after everything standing on them, the highest first, so each pixel of the ground is shaded
  // once. A hint for drawing only.
  bool ground_layer = false;
  bool cast_shadows = true;
};

}  // namespace pitlane
