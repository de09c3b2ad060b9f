// The loading scene: a bar that fills, starting empty, before every level.

#include "content/scene_builders.h"
#include "content/ui_kit.h"
#include "flow/loading_scene.h"
#include "platform/engine/runtime.h"
#include "platform/ui/image.h"

namespace pitlane::content {

// The canvas and bar come first and the LoadingScene component last, because that component needs
// the finished bar to refer to.
void build_loading(Runtime& rt) {
  GameObject& canvas = make_canvas(rt, "LoadingCanvas");
  make_panel(canvas.transform(), "Background", Place::fill(), Color{0.05f, 0.07f, 0.12f, 1});
  make_label(canvas.transform(), "Title", "Loading...", Place::centre({600, 80}, {0, 80}), 48);
  make_panel(canvas.transform(), "BarFrame", Place::centre({808, 48}, {0, -20}), Color{0.2f, 0.2f, 0.25f, 1});
  // Bar and frame share the offset {0, -20}, so the frame shows (808 - 800) / 2 = 4 units on each
  // side; change both together.
  Image& bar =
      make_image(canvas.transform(), "loading", Sprite{}, Place::centre({800, 40}, {0, -20}), palette::kButton);
  bar.type = ImageType::Filled;
  bar.fill_method = FillMethod::Horizontal;
  bar.set_fill_amount(0.0f);
  make_label(canvas.transform(), "Tip", "Tip: six hits in damage mode wreck the car.",
             Place::centre({1000, 40}, {0, -120}), 26);

  // The component sits on an object of its own, outside the canvas.
  rt.create_object("LoadingScene").add_component<LoadingScene>().loading = Ref<Image>(bar);
}

}  // namespace pitlane::content
