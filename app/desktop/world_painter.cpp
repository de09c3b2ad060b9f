#include "app/desktop/world_painter.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "app/desktop/gl_device.h"
#include "app/desktop/mat4.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/minimap/minimap.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"

namespace pitlane::app {

namespace {

// Where the minimap goes when its object has no camera of its own: a square in the top-right
// corner, as tall as this fraction of the screen.
constexpr float kCornerMapFraction = 0.3f;
constexpr float kCornerMapMargin = 12.0f;  // pixels

struct PixelRect {
  int x = 0, y = 0, w = 1, h = 1;
};

PixelRect to_pixels(const Viewport& v, int width, int height) {
  PixelRect r;
  r.x = static_cast<int>(v.x * static_cast<float>(width));
  r.y = static_cast<int>(v.y * static_cast<float>(height));
  r.w = std::max(1, static_cast<int>(v.width * static_cast<float>(width)));
  r.h = std::max(1, static_cast<int>(v.height * static_cast<float>(height)));
  return r;
}

SceneLighting lighting_of(const Runtime& runtime) {
  SceneLighting l;
  for (const Light* light : runtime.find_objects_of_type<Light>()) {
    if (!light->enabled() || light->type != LightType::Directional) continue;
    l.light_direction = light->transform().forward();
    l.light_color = light->color;
    l.light_intensity = light->intensity;
    break;
  }
  return l;
}

bool is_transparent(const Renderer& r) { return r.material.color.a < 0.999f; }

}  // namespace

struct WorldPainter::View {
  PixelRect pixels;
  Vec3 eye;
  Quat rotation;
  bool orthographic = false;
  float fov = 60;
  float ortho_size = 5;
  float near_clip = 0.3f;
  float far_clip = 1000;
  bool clear = true;
  Color clear_color{0.19f, 0.30f, 0.47f, 1};
  const Minimap* minimap = nullptr;
};

void WorldPainter::paint(Runtime& runtime, int width, int height) {
  SceneLighting lighting = lighting_of(runtime);
  const Minimap* minimap = nullptr;
  for (const Minimap* m : runtime.find_objects_of_type<Minimap>()) {
    if (m->enabled()) {
      minimap = m;
      break;
    }
  }
  bool minimap_drawn = false;

  const std::vector<Camera*> cameras = Camera::in_draw_order(runtime);
  for (const Camera* cam : cameras) {
    View v;
    v.pixels = to_pixels(cam->viewport, width, height);
    v.eye = cam->transform().position();
    v.rotation = cam->transform().rotation();
    v.orthographic = cam->orthographic;
    v.fov = cam->field_of_view;
    v.ortho_size = cam->orthographic_size;
    v.near_clip = cam->near_clip;
    v.far_clip = cam->far_clip;
    v.clear = cam->clear;
    v.clear_color = cam->clear_color;
    v.minimap = cam->game_object().get_component<Minimap>();
    if (v.minimap != nullptr) minimap_drawn = true;
    SceneLighting view_lighting = lighting;
    view_lighting.fog_color = cam->clear_color;
    if (v.minimap != nullptr || v.orthographic) {
      // An overhead map shows the far end of the road as clearly as the near one.
      view_lighting.fog_start = 1e6f;
      view_lighting.fog_end = 2e6f;
    }
    paint_view(runtime, v, view_lighting, v.minimap != nullptr);
  }

  if (cameras.empty()) {
    // No camera in the scene: chase the car, or look at the origin from above and behind.
    View v;
    v.pixels = {0, 0, width, height};
    v.clear_color = {0.55f, 0.72f, 0.9f, 1};
    if (const GameObject* car = runtime.find_with_tag("Car")) {
      const Transform& t = car->transform();
      Vec3 flat_forward = t.forward();
      flat_forward.y = 0;
      flat_forward = flat_forward.sqr_length() > 1e-6f ? flat_forward.normalized() : Vec3::forward();
      v.eye = t.position() - flat_forward * 8.0f + Vec3::up() * 3.5f;
      v.rotation = Quat::look_rotation((t.position() + Vec3::up() * 1.0f) - v.eye);
    } else {
      v.eye = {0, 12, -18};
      v.rotation = Quat::look_rotation(Vec3{0, 0, 0} - v.eye);
    }
    lighting.fog_color = v.clear_color;
    paint_view(runtime, v, lighting, false);
  }

  const GameObject* slot = runtime.find(kMinimapSlot);
  const bool has_slot = slot != nullptr && slot->get_component<RectTransform>() != nullptr;
  if (minimap != nullptr && !minimap_drawn && !has_slot) {
    const int side = std::max(32, static_cast<int>(static_cast<float>(height) * kCornerMapFraction));
    const int margin = static_cast<int>(kCornerMapMargin * static_cast<float>(height) / 720.0f);
    const int x = width - side - margin;
    const int y = height - side - margin;
    // A frame around the map so it reads as an inset, not as a hole in the picture.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x - 3, y - 3, side + 6, side + 6);
    glClearColor(0.95f, 0.95f, 0.95f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    paint_minimap_view(runtime, *minimap, x, y, side, side);
  }

  glViewport(0, 0, width, height);
}

void WorldPainter::paint_minimap(Runtime& runtime, int x, int y, int w, int h, int width, int height) {
  for (const Minimap* m : runtime.find_objects_of_type<Minimap>()) {
    if (!m->enabled()) continue;
    // A minimap with its own camera was drawn with the other cameras.
    if (m->game_object().get_component<Camera>() == nullptr) paint_minimap_view(runtime, *m, x, y, w, h);
    break;
  }
  glViewport(0, 0, width, height);
}

void WorldPainter::paint_minimap_view(Runtime& runtime, const Minimap& minimap, int x, int y, int w, int h) {
  View v;
  v.pixels = {x, y, std::max(w, 1), std::max(h, 1)};
  v.eye = minimap.transform().position();
  v.rotation = minimap.transform().rotation();
  // The minimap turns its object to look straight down once it follows something; before
  // that, look down anyway rather than along the horizon.
  if ((v.rotation * Vec3::forward()).y > -0.9f) v.rotation = Quat::euler(90, 0, 0);
  v.orthographic = true;
  v.ortho_size = minimap.view_size;
  v.near_clip = 0.3f;
  v.far_clip = std::max(200.0f, minimap.height() * 4);
  v.clear_color = {0.12f, 0.16f, 0.12f, 1};
  v.minimap = &minimap;
  SceneLighting flat = lighting_of(runtime);
  flat.fog_start = 1e6f;
  flat.fog_end = 2e6f;
  paint_view(runtime, v, flat, true);
}

void WorldPainter::paint_view(Runtime& runtime, const View& v, const SceneLighting& lighting, bool markers) {
  glViewport(v.pixels.x, v.pixels.y, v.pixels.w, v.pixels.h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.pixels.x, v.pixels.y, v.pixels.w, v.pixels.h);
  if (v.clear) {
    glClearColor(v.clear_color.r, v.clear_color.g, v.clear_color.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  const float aspect = static_cast<float>(v.pixels.w) / static_cast<float>(v.pixels.h);
  const Mat4 projection = v.orthographic ? Mat4::orthographic(-v.ortho_size * aspect, v.ortho_size * aspect,
                                                              -v.ortho_size, v.ortho_size, v.near_clip, v.far_clip)
                                         : Mat4::perspective(v.fov, aspect, v.near_clip, v.far_clip);
  const Mat4 view_matrix = Mat4::view(v.eye, v.rotation);
  device_->begin_3d(projection * view_matrix, v.eye, lighting);

  std::vector<const Renderer*> transparent;
  for (const Renderer* r : runtime.find_objects_of_type<Renderer>()) {
    if (!r->enabled()) continue;
    if (is_transparent(*r)) {
      transparent.push_back(r);
    } else {
      draw_renderer(*r);
    }
  }
  // Far to near, so glass and fades blend over what is behind them.
  std::sort(transparent.begin(), transparent.end(), [&](const Renderer* a, const Renderer* b) {
    return (a->transform().position() - v.eye).sqr_length() > (b->transform().position() - v.eye).sqr_length();
  });
  glDepthMask(GL_FALSE);
  for (const Renderer* r : transparent) draw_renderer(*r);
  glDepthMask(GL_TRUE);

  if (markers) {
    // Markers lie flat just below the map camera, over everything it sees.
    glDisable(GL_DEPTH_TEST);
    const Quat flat_rotation = v.minimap != nullptr ? v.rotation : Quat::euler(90, 0, 0);
    const Vec3 down = flat_rotation * Vec3::forward();
    for (const MinimapMarker* m : runtime.find_objects_of_type<MinimapMarker>()) {
      if (!m->enabled()) continue;
      const Vec3 p = m->transform().position();
      // Drop the point onto a plane in front of the camera so an orthographic view shows it at
      // its map position whatever its height.
      const float along = dot(p - v.eye, down);
      const Vec3 on_plane = p - down * (along - (v.near_clip + 1.0f));
      Quat rot = flat_rotation;
      if (m->rotate_with_object) {
        // Turn the icon with the object's heading about the camera's view axis.
        Vec3 f = m->transform().forward();
        f = f - down * dot(f, down);
        if (f.sqr_length() > 1e-6f) rot = Quat::look_rotation(down, f.normalized());
      }
      SurfaceParams s;
      // The quad faces -Z; with the rotation's forward pointing down it faces up at the camera.
      s.model = Mat4::trs(on_plane, rot, {m->size, m->size, 1});
      s.color = m->color;
      s.texture = m->icon ? device_->texture(m->icon.texture) : 0;
      s.unlit = true;
      device_->draw_mesh(MeshShape::Quad, s);
    }
    glEnable(GL_DEPTH_TEST);
  }
  glDisable(GL_SCISSOR_TEST);
}

void WorldPainter::draw_renderer(const Renderer& r) {
  const Transform& t = r.transform();
  const Vec3 scale = t.lossy_scale();
  const Mat4 placed = Mat4::translation(t.position()) * Mat4::rotation(t.rotation());
  SurfaceParams s;
  s.color = r.material.color;
  s.texture = r.material.main_texture ? device_->texture(r.material.main_texture) : 0;
  s.uv_scale = r.material.main_texture_scale;
  s.uv_offset = r.material.main_texture_offset;
  const Vec3 size{r.size.x * scale.x, r.size.y * scale.y, r.size.z * scale.z};
  switch (r.mesh) {
    case MeshKind::Box:
      s.model = placed * Mat4::scaling(size);
      device_->draw_mesh(MeshShape::Box, s);
      break;
    case MeshKind::Sphere:
      s.model = placed * Mat4::scaling(size);
      device_->draw_mesh(MeshShape::Sphere, s);
      break;
    case MeshKind::Cylinder:
      s.model = placed * Mat4::scaling(size);
      device_->draw_mesh(MeshShape::Cylinder, s);
      break;
    case MeshKind::Plane:
      s.model = placed * Mat4::scaling({size.x, 1, size.z});
      device_->draw_mesh(MeshShape::Plane, s);
      break;
    case MeshKind::Capsule: {
      // A cylinder with a half sphere at each end, the whole as tall as size.y.
      const float diameter = std::max(size.x, size.z);
      const float body = std::max(0.0f, size.y - diameter);
      s.model = placed * Mat4::scaling({size.x, body, size.z});
      device_->draw_mesh(MeshShape::Cylinder, s);
      for (float end : {-0.5f, 0.5f}) {
        s.model = placed * Mat4::translation({0, body * end, 0}) * Mat4::scaling({size.x, diameter, size.z});
        device_->draw_mesh(MeshShape::Sphere, s);
      }
      break;
    }
  }
}

}  // namespace pitlane::app
