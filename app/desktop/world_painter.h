#pragma once
// WorldPainter: draws the 3D world — every active, enabled Renderer — through each enabled
// Camera in depth order, each into its viewport. With no camera it follows the object tagged
// "Car" from behind (a chase view), so a scene without one still shows the drive. The minimap
// gets its overhead view (through its own camera, or in the top-right corner when it has none)
// with its markers drawn flat on top.
//
// A perspective camera with a sky colour gets a sky (horizon in the fog's colour up to its
// zenith, the sun's disc) behind what it sees, and, at quality levels that have one, the sun's
// shadow map fitted to the near part of its view (ShadowFit), cast by everything standing and
// received by everything opaque it covers. What stands still stays in the map from frame to frame
// and only what moves is drawn into it each frame (ShadowCache). Scenery of one shape and picture is drawn instanced
// (DrawList).
//
// A UI element named "MinimapView" is the map's place on screen when the scene has one: the UI
// painter hands its rect to paint_minimap while it draws that element, so panels above it in
// the hierarchy (pause menu, game over) still cover the map.

#include <cstdint>
#include <utility>
#include <vector>

#include "app/desktop/draw_list.h"
#include "app/desktop/gl_device.h"
#include "app/desktop/render_quality.h"
#include "app/desktop/screen_rect.h"
#include "app/desktop/shadow_cache.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace pitlane {
class Runtime;
class Renderer;
class Minimap;
class CarController;
}  // namespace pitlane

namespace pitlane::app {

class GlDevice;
struct Mat4;
struct SceneLighting;
struct SurfaceParams;
struct PointLight;
struct ShadowFit;

class WorldPainter {
 public:
  explicit WorldPainter(GlDevice& device) : device_(&device) {}

  // From now on (the settings are read at the first paint otherwise).
  void set_quality(const RenderQuality& quality);
  [[nodiscard]] const RenderQuality& quality() const { return quality_; }
  // How often what stands still has been drawn into the sun's shadow map (ShadowCache).
  [[nodiscard]] std::uint64_t shadow_redraws() const { return shadow_cache_.redraws(); }

  static constexpr const char* kMinimapSlot = "MinimapView";

  // The world through every camera; the minimap too, in the top-right corner, unless the
  // scene has a "MinimapView" element to hold it. The whole screen ends up drawn or cleared
  // (black where no camera draws).
  void paint(Runtime& runtime, int width, int height);
  // Pixels that something opaque will be drawn over after the world (the UI's panels): the
  // perspective views leave them unshaded. Kept until set again.
  void set_cover(const std::vector<ScreenRect>& cover) { cover_ = cover; }
  // The minimap (when there is one and it has no camera of its own) into a rect of screen
  // pixels, origin bottom-left. Leaves the viewport on the whole width x height screen.
  void paint_minimap(Runtime& runtime, int x, int y, int w, int h, int width, int height);

 private:
  struct View;
  void paint_view(Runtime& runtime, const View& view, const SceneLighting& lighting, bool markers);
  // The cover's depth at the near plane inside the view's pixels, so nothing of the world
  // passes the depth test there; leaves the scissor on the view.
  void cover_depth(int x, int y, int w, int h);
  // The sun's shadow map for a perspective view, placed by `fit`, of which the view needs what
  // `needed` covers; false when none was drawn.
  bool paint_shadow_map(Runtime& runtime, const View& view, const SceneLighting& lighting, ShadowFit& fit,
                        ShadowFit& needed);
  // casting: the shadow pass (what does not cast shadows is left out).
  void draw_batches(const DrawList& list, bool casting);
  void draw_renderer(const Renderer& renderer, const Bounds& bounds, const SceneLighting& lighting, bool lit_by_lamps,
                     bool far, bool receive_shadow);
  void pick_lights(const SceneLighting& lighting, const Bounds& bounds, SurfaceParams& s);
  // The map into its rect from its picture, redrawn into the picture every few frames.
  void paint_minimap_view(Runtime& runtime, const Minimap& minimap, int x, int y, int w, int h, int width, int height);
  void render_minimap(Runtime& runtime, const Minimap& minimap, int w, int h);
  // Tyres of every raycast car (they have no renderer of their own: the physics owns them).
  void paint_wheels(Runtime& runtime, bool receive_shadow);
  void paint_car_wheels(const CarController& drive, bool receive_shadow);
  // Around every part of one car's wheels, however they turn.
  [[nodiscard]] static Bounds wheels_bounds(const CarController& drive);
  // A soft dark patch under each car, so it sits on the road instead of floating over it (when
  // there is no shadow map to do it).
  void paint_car_shadows(Runtime& runtime);

  Texture shadow_;  // radial falloff, made on first use
  RenderQuality quality_;
  bool quality_read_ = false;
  bool skip_read_ = false;
  bool feature_error_logged_ = false;

  // Kept between frames so a frame allocates nothing once they have grown.
  DrawList list_;
  DrawList casters_;
  DrawList movers_;  // what moves in the shadow map's box, drawn into it every frame
  ShadowCache shadow_cache_;
  std::vector<TexelRect> rects_;
  std::vector<ShadowPatch> mover_rects_;  // one a single of movers_, in its order
  std::vector<ShadowPatch> wheel_rects_;  // one a ready car, in find order
  std::vector<ShadowPatch> patches_;
  std::vector<Renderer*> renderers_;
  std::vector<ScreenRect> cover_;
  std::vector<Instance> instances_;
  std::vector<std::pair<float, const PointLight*>> near_lights_;
  // The minimap's picture and when it was drawn.
  unsigned minimap_texture_ = 0;
  std::int64_t minimap_frame_ = -1000;
  int minimap_w_ = 0;
  int minimap_h_ = 0;

  GlDevice* device_;
};

}  // namespace pitlane::app
