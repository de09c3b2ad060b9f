#pragma once
// WorldPainter: draws the 3D world — every active, enabled Renderer — through each enabled
// Camera in depth order, each into its viewport. With no camera it follows the object tagged
// "Car" from behind (a chase view), so a scene without one still shows the drive. The minimap
// gets its overhead view (through its own camera, or in the top-right corner when it has none)
// with its markers drawn flat on top.

#include "platform/engine/math.h"

namespace pitlane {
class Runtime;
class Renderer;
}  // namespace pitlane

namespace pitlane::app {

class GlDevice;
struct Mat4;
struct SceneLighting;

class WorldPainter {
 public:
  explicit WorldPainter(GlDevice& device) : device_(&device) {}

  void paint(Runtime& runtime, int width, int height);

 private:
  struct View;
  void paint_view(Runtime& runtime, const View& view, const SceneLighting& lighting, bool markers);
  void draw_renderer(const Renderer& renderer);

  GlDevice* device_;
};

}  // namespace pitlane::app
