/*
 * Assembles advert overlays in layers: a persistent root with a canvas, a full-screen panel built
 * on such a root, and a close button added as a child. No state is kept here; the caller holds the
 * returned root and supplies the action that the button runs.
 */
#include "platform/ads/ad_overlay.h"

#include <string>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pitlane {

GameObject& make_ad_overlay(Runtime& runtime, const char* name, int sorting_order) {
  GameObject& root = runtime.create_object(name);
  runtime.dont_destroy_on_load(root);
  root.add_component<Canvas>().sorting_order = sorting_order;
  return root;
}

GameObject& make_full_screen_ad(Runtime& runtime, const char* name, int sorting_order, Color background,
                                const char* title) {
  GameObject& root = make_ad_overlay(runtime, name, sorting_order);
  root.add_component<RectTransform>().stretch_to_parent();
  root.add_component<Image>().color = background;
  auto& text = root.add_component<Text>();
  text.text = title;
  text.color = Color::white();
  text.font_size = 48;
  return root;
}

void add_ad_close_button(Runtime& runtime, GameObject& overlay, const char* name, std::function<void()> on_close) {
  GameObject& close = runtime.create_object(name, &overlay.transform());
  auto& rect = close.add_component<RectTransform>();
  // Anchors and pivot share the parent's top-right corner, so the negative offset moves the 72 by
  // 72 button 12 units inwards on both axes.
  rect.anchor_min = rect.anchor_max = {1, 1};
  rect.pivot = {1, 1};
  rect.size = {72, 72};
  rect.offset = {-12, -12};
  close.add_component<Image>().color = Color{0.1f, 0.1f, 0.1f, 0.85f};
  auto& label = close.add_component<Text>();
  label.text = "X";
  label.color = Color::white();
  close.add_component<Button>().on_click(std::string(name) + "()", std::move(on_close));
}

}  // namespace pitlane
