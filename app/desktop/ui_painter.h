#pragma once
// UiPainter: draws every shown canvas over the 3D view, bottom canvas first, each in hierarchy
// order, mapped from the 1280x720 reference space onto the window; then the advert debug lines.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/desktop/screen_rect.h"
#include "platform/engine/texture.h"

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

// The largest rect of the picture's shape (the part `uv` of a width x height picture) centred
// in `box`: downloaded pictures keep their proportions whatever shape their element has. A
// picture with no size fills the box.
Rect fit_picture(const Rect& box, int width, int height, const Rect& uv = {0, 0, 1, 1});

class UiPainter {
 public:
  UiPainter(GlDevice& device, const FontAtlas& font) : device_(&device), font_(&font) {}

  // Draws the UI of `runtime` into a framebuffer of width x height pixels.
  void paint(Runtime& runtime, int width, int height);
  // The pixels that paint() will cover with opaque colour in this state of the UI: plain
  // images at full opacity (no picture, or one with no see-through texel), whatever lies over
  // them. The world under them would be shaded only to be hidden.
  void opaque_cover(Runtime& runtime, int width, int height, std::vector<ScreenRect>& out);

  // While drawing the element named `name`, after its own graphics and before its children,
  // calls `draw` with the element's rect in screen pixels (origin bottom-left): something the
  // front end draws itself (the minimap) then sits at the element's place in the UI's order.
  void set_element_hook(std::string name, std::function<void(int x, int y, int w, int h)> draw) {
    hook_name_ = std::move(name);
    hook_ = std::move(draw);
  }

  // Where the mouse is (screen pixels, origin bottom-left) and whether its button is down: the
  // button under it is drawn highlighted, or pressed. No pointer: nothing is highlighted.
  void set_pointer(Vec2 screen_point, bool down) {
    pointer_ = screen_point;
    pointer_down_ = down;
    has_pointer_ = true;
  }
  void clear_pointer() { has_pointer_ = false; }

  // Text in reference units, for overlays the front end draws itself.
  void draw_text(std::string_view utf8, float size, const Rect& box, TextAnchor alignment, Color color);
  void draw_rect(const Rect& box, Color color);

 private:
  void paint_object(GameObject& object);
  // Whether the object's image is drawn opaque over its whole rect.
  [[nodiscard]] bool covers(const GameObject& object);
  [[nodiscard]] bool opaque_picture(const Texture& texture);
  void paint_screen_writer(Runtime& runtime);

  GlDevice* device_;
  const FontAtlas* font_;
  Vec2 pointer_{};
  bool pointer_down_ = false;
  bool has_pointer_ = false;
  const void* hovered_ = nullptr;  // the button under the pointer this paint
  std::string hook_name_;
  std::function<void(int, int, int, int)> hook_;
  int width_ = 1;
  int height_ = 1;
  float sx_ = 1;  // pixels per reference unit, horizontally
  float sy_ = 1;  // and vertically
  std::vector<GameObject*> order_;
  // Pictures already looked at: whether every texel is opaque. Keyed by the picture; the weak
  // reference tells a picture from a later one at the same address.
  std::unordered_map<const Picture*, std::pair<std::weak_ptr<const Picture>, bool>> opaque_pictures_;
};

}  // namespace pitlane::app
