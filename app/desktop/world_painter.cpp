#include "app/desktop/world_painter.h"

#include "app/desktop/gl_api.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/gl_device.h"
#include "app/desktop/mat4.h"
#include "app/desktop/shadow_fit.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/engine/settings.h"
#include "platform/minimap/minimap.h"
#include "platform/minimap/minimap_marker.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/car_controller.h"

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
  bool have_sun = false;
  for (const Light* light : runtime.find_objects_of_type<Light>()) {
    if (!light->enabled()) continue;
    if (light->type == LightType::Directional) {
      if (have_sun) continue;  // the first sun lights the scene
      have_sun = true;
      l.light_direction = light->transform().forward();
      l.light_color = light->color;
      l.light_intensity = light->intensity;
      l.ambient = light->ambient;
    } else {
      // Spot lights count as point lights: lamps light the road around them.
      l.point_lights.push_back({light->transform().position(), light->color, light->intensity, light->range});
    }
  }
  return l;
}

// Planes bigger than this across are drawn as a grid: light and fog are worked out per vertex.
constexpr float kGridAbove = 40.0f;
// Round things beyond this distance are drawn with fewer faces.
constexpr float kLowDetailBeyond = 70.0f;
// The minimap changes slowly: it is redrawn every this many frames and shown from its picture
// in between.
constexpr std::int64_t kMinimapEvery = 4;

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
  Color sky_zenith{0, 0, 0, 0};  // alpha 0: no sky
  const Minimap* minimap = nullptr;
};

void WorldPainter::set_quality(const RenderQuality& quality) {
  quality_ = quality;
  quality_read_ = true;
}

void WorldPainter::paint(Runtime& runtime, int width, int height) {
  if (!quality_read_) set_quality(RenderQuality::from(runtime.app().settings()));
  if (!skip_read_) {
    skip_read_ = true;
    std::string error;
    const BenchSkip skip = BenchSkip::from_environment(error);
    if (!error.empty()) runtime.log().warning(std::string("frontend: ") + BenchSkip::kVariable + ": " + error);
    if (skip.any()) {
      // Loud: a frame with parts left out must not pass for a real one.
      runtime.log().warning("frontend: measuring: every frame leaves out " + skip.names());
      device_->set_skip(skip);
    }
  }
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
  // The first view clears what it covers; the screen is cleared first only when that leaves
  // some of it as the last frame left it (a second full clear costs a software driver a pass
  // over every pixel).
  const bool first_covers = cameras.empty() || (cameras.front()->clear && [&] {
                              const PixelRect r = to_pixels(cameras.front()->viewport, width, height);
                              return r.x <= 0 && r.y <= 0 && r.x + r.w >= width && r.y + r.h >= height;
                            }());
  if (!first_covers) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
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
    v.sky_zenith = cam->sky_zenith;
    v.minimap = cam->game_object().get_component<Minimap>();
    if (v.minimap != nullptr) minimap_drawn = true;
    SceneLighting view_lighting = lighting;
    view_lighting.fog_color = cam->clear_color;
    view_lighting.fog_start = cam->fog_start;
    view_lighting.fog_end = std::max(cam->fog_end, cam->fog_start + 1);
    if (quality_.draw_distance < 1) {
      // A shorter view: the fog closes in with it, so the world still fades out instead of
      // ending at an edge.
      view_lighting.fog_start *= quality_.draw_distance;
      view_lighting.fog_end = std::max(view_lighting.fog_end * quality_.draw_distance, view_lighting.fog_start + 1);
    }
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
    paint_minimap_view(runtime, *minimap, x, y, side, side, width, height);
  }

  glViewport(0, 0, width, height);
}

void WorldPainter::paint_minimap(Runtime& runtime, int x, int y, int w, int h, int width, int height) {
  for (const Minimap* m : runtime.find_objects_of_type<Minimap>()) {
    if (!m->enabled()) continue;
    // A minimap with its own camera was drawn with the other cameras.
    if (m->game_object().get_component<Camera>() == nullptr) paint_minimap_view(runtime, *m, x, y, w, h, width, height);
    break;
  }
  glViewport(0, 0, width, height);
}

void WorldPainter::paint_minimap_view(Runtime& runtime, const Minimap& minimap, int x, int y, int w, int h, int width,
                                      int height) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const std::int64_t frame = runtime.time().frame_count;
  const bool stale = frame - minimap_frame_ >= kMinimapEvery || frame < minimap_frame_ || w != minimap_w_ ||
                     h != minimap_h_ || minimap_texture_ == 0;
  if (stale) {
    device_->begin_offscreen(w, h);
    render_minimap(runtime, minimap, w, h);
    minimap_texture_ = device_->end_offscreen();
    minimap_frame_ = frame;
    minimap_w_ = w;
    minimap_h_ = h;
  }
  glViewport(0, 0, width, height);
  device_->begin_2d(width, height);
  // The picture's rows run bottom first: show it the right way up.
  device_->quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h),
                Color::white(), minimap_texture_, 0, 1, 1, 0);
  device_->flush_2d();
}

void WorldPainter::render_minimap(Runtime& runtime, const Minimap& minimap, int w, int h) {
  View v;
  v.pixels = {0, 0, w, h};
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

bool WorldPainter::paint_shadow_map(Runtime& runtime, const View& v, const SceneLighting& lighting, ShadowFit& fit,
                                    ShadowFit& needed) {
  if (quality_.shadow_map_size <= 0 || v.orthographic || lighting.light_intensity <= 0 || device_->skip().shadow) {
    return false;
  }
  ShadowView sv;
  sv.eye = v.eye;
  sv.rotation = v.rotation;
  sv.fov = v.fov;
  sv.aspect = static_cast<float>(v.pixels.w) / static_cast<float>(v.pixels.h);
  sv.near_clip = v.near_clip;
  const int size = quality_.shadow_map_size;
  needed = fit_shadow(sv, lighting.light_direction, std::min(quality_.shadow_distance, v.far_clip), size);
  const bool redraw = shadow_cache_.update(needed, lighting.light_direction, quality_.shadow_margin, size, renderers_,
                                           runtime.time().frame_count, device_->shadow_map_serial());
  fit = shadow_cache_.fit();
  const Frustum box(fit.view_projection);
  CullOptions o;
  o.eye = fit.centre - lighting.light_direction.normalized() * (fit.radius + kShadowCasterReach);
  o.orthographic = true;
  o.all_far = true;  // a shadow's outline hides the lighter meshes' facets

  // What moves is drawn every frame, each thing only inside its own patch of the map.
  o.batch = false;
  movers_.build(shadow_cache_.moving(), box, o);
  rects_.clear();
  mover_rects_.clear();
  for (const DrawItem& item : movers_.singles()) {
    TexelRect r;
    if (!texel_rect(fit, size, item.bounds, r)) r = {};
    mover_rects_.push_back({r.x, r.y, r.w, r.h, 0, 0});
    if (r.w > 0) rects_.push_back(r);
  }
  wheel_rects_.clear();
  for (const CarController* drive : runtime.find_objects_of_type<CarController>()) {
    if (!drive->enabled() || !drive->is_ready()) continue;
    TexelRect r;
    if (!texel_rect(fit, size, wheels_bounds(*drive), r)) r = {};
    wheel_rects_.push_back({r.x, r.y, r.w, r.h, 0, 0});
    if (r.w > 0) rects_.push_back(r);
  }
  const bool patched = pack_patches(rects_, GlDevice::kShadowKeepSize, patches_);

  if (redraw || !patched) {
    if (!device_->begin_shadow_map(size, fit.view_projection, quality_.shadow_taps)) {
      shadow_cache_.invalidate();
      if (!feature_error_logged_) {
        feature_error_logged_ = true;
        runtime.log().warning("frontend: no shadows: " + device_->feature_error());
      }
      return false;
    }
    o.batch = true;
    casters_.build(shadow_cache_.kept(), box, o);
    for (const DrawItem& item : casters_.singles()) {
      draw_renderer(*item.renderer, item.bounds, lighting, false, true, false);
    }
    draw_batches(casters_, true);
    if (!patched) {
      // Too much moves to keep apart this frame: all of it goes into the map, which is then no
      // longer what stands still alone.
      for (const DrawItem& item : movers_.singles())
        draw_renderer(*item.renderer, item.bounds, lighting, false, true, false);
      paint_wheels(runtime, false);
      device_->end_shadow_map();
      shadow_cache_.invalidate();
      return true;
    }
    device_->end_shadow_map();
    shadow_cache_.kept_drawn(device_->shadow_map_serial());
  }

  if (!device_->begin_shadow_patches(size, fit.view_projection, quality_.shadow_taps, patches_)) {
    shadow_cache_.invalidate();
    return false;
  }
  for (std::size_t i = 0; i < movers_.singles().size(); ++i) {
    const DrawItem& item = movers_.singles()[i];
    device_->clip_shadow(mover_rects_[i]);
    draw_renderer(*item.renderer, item.bounds, lighting, false, true, false);
  }
  std::size_t car = 0;
  for (const CarController* drive : runtime.find_objects_of_type<CarController>()) {
    if (!drive->enabled() || !drive->is_ready()) continue;
    device_->clip_shadow(wheel_rects_[car++]);
    paint_car_wheels(*drive, false);
  }
  device_->end_shadow_map();
  return true;
}

void WorldPainter::paint_view(Runtime& runtime, const View& v, const SceneLighting& lighting, bool markers) {
  renderers_ = runtime.find_objects_of_type<Renderer>();
  ShadowFit fit;
  ShadowFit needed;
  const bool shadows =
      !markers && paint_shadow_map(runtime, v, lighting, fit, needed) && !device_->skip().shadow_lookup;

  glViewport(v.pixels.x, v.pixels.y, v.pixels.w, v.pixels.h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.pixels.x, v.pixels.y, v.pixels.w, v.pixels.h);
  if (v.clear) {
    glClearColor(v.clear_color.r, v.clear_color.g, v.clear_color.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (!markers && !v.orthographic) cover_depth(v.pixels.x, v.pixels.y, v.pixels.w, v.pixels.h);

  const float aspect = static_cast<float>(v.pixels.w) / static_cast<float>(v.pixels.h);
  const Mat4 projection = v.orthographic ? Mat4::orthographic(-v.ortho_size * aspect, v.ortho_size * aspect,
                                                              -v.ortho_size, v.ortho_size, v.near_clip, v.far_clip)
                                         : Mat4::perspective(v.fov, aspect, v.near_clip, v.far_clip);
  const Mat4 view_matrix = Mat4::view(v.eye, v.rotation);
  const Mat4 view_projection = projection * view_matrix;
  // The map holds more than the view needs (the room it keeps for the view to move in): shadows
  // reach as far as they would in a map fitted to the view alone, and fade out there.
  const Vec3 reach_centre = fit.texture_matrix.transform_point(needed.centre);
  const float reach_half = fit.radius > 0 ? 0.5f * std::min(needed.radius / fit.radius, 1.0f) : 0.5f;
  device_->set_shadow_receiving(shadows, fit.texture_matrix, fit.texel * 1.5f,
                                {reach_centre.x, reach_centre.y, reach_half});
  device_->begin_3d(view_projection, v.eye, lighting);

  CullOptions o;
  o.eye = v.eye;
  o.orthographic = v.orthographic;
  o.reach = lighting.fog_end;
  o.small_reach = quality_.small_things_reach;
  o.low_detail_beyond = kLowDetailBeyond;
  o.all_far = markers;
  // The map draws no lamps' light: every batchable thing goes into its batch.
  o.lamps = markers ? nullptr : &lighting.point_lights;
  if (shadows) {
    o.shadow_centre = needed.centre;
    o.shadow_radius = needed.radius;
  }
  list_.build(renderers_, Frustum(view_projection), o);

  device_->set_blending(false);
  for (const DrawItem& item : list_.singles()) {
    device_->set_category(item.category);
    draw_renderer(*item.renderer, item.bounds, lighting, !markers, item.far, item.shadowed);
  }
  device_->set_category(DrawCategory::Scenery);
  draw_batches(list_, false);
  device_->set_category(DrawCategory::Cars);
  if (!markers) paint_wheels(runtime, shadows);
  for (const DrawItem& item : list_.ground()) {
    device_->set_category(item.category);
    draw_renderer(*item.renderer, item.bounds, lighting, !markers, item.far, item.shadowed);
  }
  if (!v.orthographic && v.sky_zenith.a > 0) {
    // After everything opaque: the sky is shaded only where nothing covers it.
    const Color sun = lighting.light_intensity > 0 ? lighting.light_color : Color::black();
    device_->draw_sky(projection, v.rotation, lighting.fog_color, v.sky_zenith, -lighting.light_direction, sun);
    device_->begin_3d(view_projection, v.eye, lighting);
  }
  device_->set_blending(true);
  glDepthMask(GL_FALSE);
  device_->set_category(DrawCategory::Cars);
  if (!markers && !shadows) paint_car_shadows(runtime);
  for (const DrawItem& item : list_.transparent()) {
    device_->set_category(item.category);
    draw_renderer(*item.renderer, item.bounds, lighting, !markers, item.far, false);
  }
  glDepthMask(GL_TRUE);
  device_->set_shadow_receiving(false, fit.texture_matrix, 0);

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

void WorldPainter::cover_depth(int x, int y, int w, int h) {
  if (cover_.empty()) return;
  set_clear_depth(0);
  for (const ScreenRect& c : cover_) {
    const int x0 = std::max(c.x, x);
    const int y0 = std::max(c.y, y);
    const int x1 = std::min(c.x + c.w, x + w);
    const int y1 = std::min(c.y + c.h, y + h);
    if (x1 <= x0 || y1 <= y0) continue;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  set_clear_depth(1);
  glScissor(x, y, w, h);
}

void WorldPainter::draw_batches(const DrawList& list, bool casting) {
  for (const DrawBatch& batch : list.batches()) {
    instances_.clear();
    const Texture* picture = nullptr;
    for (std::size_t i = batch.begin; i < batch.end; ++i) {
      const Renderer& r = *list.batched()[i].renderer;
      if (casting && !r.cast_shadows) continue;
      const Transform& t = r.transform();
      const Vec3 scale = t.lossy_scale();
      Instance inst;
      inst.model = Mat4::translation(t.position()) * Mat4::rotation(t.rotation()) *
                   Mat4::scaling({r.size.x * scale.x, r.size.y * scale.y, r.size.z * scale.z});
      inst.color = r.material.color;
      instances_.push_back(inst);
      picture = &r.material.main_texture;
    }
    if (instances_.empty()) continue;
    SurfaceParams s;
    s.texture = picture != nullptr && *picture ? device_->texture(*picture) : 0;
    s.receive_shadow = batch.shadowed;
    device_->draw_instanced(batch.shape, instances_, s);
  }
}

void WorldPainter::pick_lights(const SceneLighting& lighting, const Bounds& bounds, SurfaceParams& s) {
  // The few lamps whose reach touches the object, nearest first: a lamp down the road costs the
  // objects here nothing.
  near_lights_.clear();
  for (const PointLight& l : lighting.point_lights) {
    const float d = (l.position - bounds.centre).length();
    if (d < l.range + bounds.radius) near_lights_.emplace_back(d, &l);
  }
  const auto count = std::min<std::size_t>(near_lights_.size(), SurfaceParams::kMaxLights);
  std::partial_sort(near_lights_.begin(), near_lights_.begin() + static_cast<std::ptrdiff_t>(count), near_lights_.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < count; ++i) s.lights[i] = *near_lights_[i].second;
  s.light_count = static_cast<int>(count);
}

void WorldPainter::paint_wheels(Runtime& runtime, bool receive_shadow) {
  for (const CarController* drive : runtime.find_objects_of_type<CarController>()) {
    if (drive->enabled() && drive->is_ready()) paint_car_wheels(*drive, receive_shadow);
  }
}

Bounds WorldPainter::wheels_bounds(const CarController& drive) {
  Vec3 centre;
  for (int i = 0; i < CarController::kWheelCount; ++i) centre = centre + drive.wheel_position(i);
  centre = centre * (1.0f / static_cast<float>(CarController::kWheelCount));
  float radius = 0;
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    radius = std::max(radius, (drive.wheel_position(i) - centre).length());
  }
  // Each wheel reaches its radius and its width from its centre, whichever way it is turned.
  return {centre, radius + drive.wheel_radius + drive.wheel_width};
}

void WorldPainter::paint_car_wheels(const CarController& drive, bool receive_shadow) {
  const float d = drive.wheel_radius * 2;
  const float w = drive.wheel_width;
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    // The wheel's axle is its local X; the unit cylinder stands along Y.
    const Mat4 wheel = Mat4::translation(drive.wheel_position(i)) * Mat4::rotation(drive.wheel_rotation(i)) *
                       Mat4::rotation(Quat::euler(0, 0, 90));
    SurfaceParams tyre;
    tyre.receive_shadow = receive_shadow;
    tyre.model = wheel * Mat4::scaling({d, w, d});
    tyre.color = {0.07f, 0.07f, 0.08f, 1};
    device_->draw_mesh(MeshShape::Cylinder, tyre);
    // A spoke across the hub shows the wheel turning.
    SurfaceParams hub;
    hub.receive_shadow = receive_shadow;
    hub.model = wheel * Mat4::scaling({d * 0.55f, w * 1.08f, d * 0.14f});
    hub.color = {0.72f, 0.72f, 0.75f, 1};
    device_->draw_mesh(MeshShape::Box, hub);
    hub.model = wheel * Mat4::scaling({d * 0.14f, w * 1.08f, d * 0.55f});
    device_->draw_mesh(MeshShape::Box, hub);
  }
}

void WorldPainter::paint_car_shadows(Runtime& runtime) {
  if (!shadow_) {
    constexpr int kSide = 64;
    auto picture = std::make_shared<Picture>();
    picture->width = kSide;
    picture->height = kSide;
    picture->name = "car shadow";
    picture->rgba.resize(static_cast<std::size_t>(kSide * kSide * 4));
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / kSide * 2 - 1;
        const float dy = (static_cast<float>(y) + 0.5f) / kSide * 2 - 1;
        const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
        const float a = d < 0.6f ? 1.0f : std::max(0.0f, 1 - (d - 0.6f) / 0.4f);
        std::uint8_t* px = &picture->rgba[static_cast<std::size_t>((y * kSide + x) * 4)];
        px[0] = px[1] = px[2] = 0;
        px[3] = static_cast<std::uint8_t>(a * 255);
      }
    }
    shadow_ = picture;
  }
  const unsigned texture = device_->texture(shadow_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2, -2);
  for (const GameObject* car : runtime.find_objects_with_tag("Car")) {
    const Transform& t = car->transform();
    // The car's footprint in its own frame, and its lowest point in the world (the tyres on the
    // road while it drives).
    float min_x = 1e9f, max_x = -1e9f, min_z = 1e9f, max_z = -1e9f, min_y = 1e9f;
    for (const Renderer* r : car->get_components_in_children<Renderer>()) {
      if (!r->enabled() || !r->cast_shadows) continue;
      const Transform& rtf = r->transform();
      const Vec3 scale = rtf.lossy_scale();
      const Vec3 half{r->size.x * scale.x * 0.5f, r->size.y * scale.y * 0.5f, r->size.z * scale.z * 0.5f};
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        const Vec3 world = rtf.position() + rtf.rotation() * corner;
        const Vec3 local = t.inverse_transform_point(world);
        min_x = std::min(min_x, local.x);
        max_x = std::max(max_x, local.x);
        min_z = std::min(min_z, local.z);
        max_z = std::max(max_z, local.z);
        min_y = std::min(min_y, world.y);
      }
    }
    if (min_x > max_x) continue;
    if (const auto* drive = car->get_component<CarController>(); drive != nullptr && drive->is_ready()) {
      // The tyres touch the road; the chassis hangs above it on the suspension.
      for (int i = 0; i < CarController::kWheelCount; ++i) {
        min_y = std::min(min_y, drive->wheel_position(i).y - drive->wheel_radius);
      }
    }
    Vec3 forward = t.forward();
    forward.y = 0;
    if (forward.sqr_length() < 1e-6f) forward = Vec3::forward();
    const Vec3 centre_local{(min_x + max_x) * 0.5f, 0, (min_z + max_z) * 0.5f};
    Vec3 centre = t.transform_point(centre_local);
    centre.y = min_y + 0.03f;
    SurfaceParams s;
    s.model = Mat4::trs(centre, Quat::look_rotation(forward.normalized()),
                        {(max_x - min_x) * 1.7f, 1, (max_z - min_z) * 1.35f});
    s.color = {1, 1, 1, 0.6f};
    s.texture = texture;
    s.unlit = true;
    device_->draw_mesh(MeshShape::Plane, s);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldPainter::draw_renderer(const Renderer& r, const Bounds& bounds, const SceneLighting& lighting,
                                 bool lit_by_lamps, bool far, bool receive_shadow) {
  const Transform& t = r.transform();
  const Vec3 scale = t.lossy_scale();
  const Mat4 placed = Mat4::translation(t.position()) * Mat4::rotation(t.rotation());
  SurfaceParams s;
  s.receive_shadow = receive_shadow;
  if (lit_by_lamps) pick_lights(lighting, bounds, s);
  if (on_a_car(r)) s.specular = 0.6f;
  s.color = r.material.color;
  s.texture = r.material.main_texture ? device_->texture(r.material.main_texture) : 0;
  s.uv_scale = r.material.main_texture_scale;
  s.uv_offset = r.material.main_texture_offset;
  const Vec3 size{r.size.x * scale.x, r.size.y * scale.y, r.size.z * scale.z};
  switch (r.mesh) {
    case MeshKind::Box:
      if (is_slab(r)) {
        // A wide flat slab (ground, road) is seen from above only: its top as a grid.
        s.model = placed * Mat4::translation({0, size.y * 0.5f, 0}) * Mat4::scaling({size.x, 1, size.z});
        device_->draw_mesh(MeshShape::Grid, s);
      } else {
        s.model = placed * Mat4::scaling(size);
        device_->draw_mesh(MeshShape::Box, s);
      }
      break;
    case MeshKind::Sphere:
      s.model = placed * Mat4::scaling(size);
      device_->draw_mesh(far ? MeshShape::SphereLow : MeshShape::Sphere, s);
      break;
    case MeshKind::Cylinder:
      s.model = placed * Mat4::scaling(size);
      device_->draw_mesh(far ? MeshShape::CylinderLow : MeshShape::Cylinder, s);
      break;
    case MeshKind::Plane:
      s.model = placed * Mat4::scaling({size.x, 1, size.z});
      device_->draw_mesh(std::max(size.x, size.z) > kGridAbove ? MeshShape::Grid : MeshShape::Plane, s);
      break;
    case MeshKind::Custom:
      s.model = Mat4::trs(t.position(), t.rotation(), scale);
      device_->draw_custom(far && r.far_mesh ? r.far_mesh : r.custom_mesh, s);
      break;
    case MeshKind::Capsule: {
      // A cylinder with a half sphere at each end, the whole as tall as size.y.
      const float diameter = std::max(size.x, size.z);
      const float body = std::max(0.0f, size.y - diameter);
      s.model = placed * Mat4::scaling({size.x, body, size.z});
      device_->draw_mesh(far ? MeshShape::CylinderLow : MeshShape::Cylinder, s);
      for (float end : {-0.5f, 0.5f}) {
        s.model = placed * Mat4::translation({0, body * end, 0}) * Mat4::scaling({size.x, diameter, size.z});
        device_->draw_mesh(far ? MeshShape::SphereLow : MeshShape::Sphere, s);
      }
      break;
    }
  }
}

}  // namespace pitlane::app
