#pragma once
// UiPainter: draws every shown canvas over the 3D view, bottom canvas first, each in hierarchy
// order, mapped from the 1280x720 reference space onto the window; then the advert debug lines.

#include <string_view>

#include "platform/engine/math.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pitlane {
class Runtime;
class GameObject;
}  // namespace pitlane

namespace pitlane::app {

class GlDevice;
class FontAtlas;

class UiPainter {
 public:
  UiPainter(GlDevice& device, const FontAtlas& font) : device_(&device), font_(&font) {}

  // Draws the UI of `runtime` into a framebuffer of width x height pixels.
  void paint(Runtime& runtime, int width, int height);

  // Text in reference units, for overlays the front end draws itself.
  void draw_text(std::string_view utf8, float size, const Rect& box, TextAnchor alignment, Color color);
  void draw_rect(const Rect& box, Color color);

 private:
  void paint_object(GameObject& object);
  void paint_screen_writer(Runtime& runtime);

  GlDevice* device_;
  const FontAtlas* font_;
  float sx_ = 1;  // pixels per reference unit, horizontally
  float sy_ = 1;  // and vertically
};

}  // namespace pitlane::app
