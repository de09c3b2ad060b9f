#pragma once
// Camera: a view for the front end. Cameras draw in order of depth (lowest first), each into
// its viewport; a later one with a small viewport is an overlay (the minimap).

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

class Runtime;

struct Viewport {
  float x = 0, y = 0, width = 1, height = 1;  // fractions of the screen, origin bottom-left
};

class Camera : public Component {
 public:
  float field_of_view = 60.0f;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 1000.0f;
  bool orthographic = false;
  float orthographic_size = 5.0f;                // half the view's height, world units
  Color clear_color{0.19f, 0.30f, 0.47f, 1.0f};  // also the colour of the distance fog
  // Distance fog, world units from the eye: none before fog_start, all fog_colour from fog_end
  // on (where nothing is drawn any more). Perspective views only.
  float fog_start = 120.0f;
  float fog_end = 450.0f;
  // The sky's colour straight up: a perspective view with one (alpha above 0) draws a sky from
  // clear_color at the horizon up to it, with the sun's disc; without one the background is
  // clear_color alone.
  Color sky_zenith{0, 0, 0, 0};
  bool clear = true;  // false: draws over what the cameras before it drew
  float depth = 0;
  Viewport viewport;

  // The enabled camera on an active object tagged "MainCamera" (the first made), else the
  // first camera drawn, else nullptr. Valid for this frame only.
  [[nodiscard]] static Camera* main(const Runtime& runtime);
  // Enabled cameras on active objects, lowest depth first (creation order on ties).
  [[nodiscard]] static std::vector<Camera*> in_draw_order(const Runtime& runtime);
};

}  // namespace pitlane
