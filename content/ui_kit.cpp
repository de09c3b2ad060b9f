/*
 * Builds menu elements as child objects: element() makes the object and copies a Place into its
 * RectTransform, then each maker adds the components that give it a look or a use. Windows are put
 * together from panels and a label, so they follow the same path.
 */
#include "content/ui_kit.h"

#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pitlane::content {

namespace {

// The new object joins the parent's own runtime, so callers never pass one in.
GameObject& element(Transform& parent, std::string name, const Place& place) {
  GameObject& o = parent.game_object().runtime().create_object(std::move(name), &parent);
  auto& rect = o.add_component<RectTransform>();
  rect.anchor_min = place.anchor_min;
  rect.anchor_max = place.anchor_max;
  rect.size = place.size;
  rect.offset = place.offset;
  return o;
}

}  // namespace

// A canvas is a root object and gets no RectTransform here; its transform is the parent to hand to
// the other makers.
GameObject& make_canvas(Runtime& rt, std::string name, int sorting_order) {
  GameObject& o = rt.create_object(std::move(name));
  o.add_component<Canvas>().sorting_order = sorting_order;
  return o;
}

GameObject& make_panel(Transform& parent, std::string name, Place place, Color color) {
  GameObject& o = element(parent, std::move(name), place);
  auto& image = o.add_component<Image>();
  image.color = color;
  return o;
}

// The returned object is the border panel, with the face, bar and title as its children. They are
// made in drawing order: the face first, or it would cover the title.
GameObject& make_window(Transform& parent, std::string name, Place place, std::string title, Color face, Color border) {
  constexpr float kBorder = 4;
  constexpr float kTitleHeight = 64;
  GameObject& o = make_panel(parent, std::move(name), place, border);
  // The face and title bar only paint; the border panel itself stops clicks to what lies behind.
  GameObject& inside = make_panel(o.transform(), "Face", {{0, 0}, {1, 1}, {-2 * kBorder, -2 * kBorder}, {0, 0}}, face);
  // With anchors stretched over the parent, the size is added to the parent's: a 400x300 window
  // gets a 392x292 face, which leaves 4 of the border showing on each side.
  inside.get_component<Image>()->raycast_target = false;
  // An empty title makes neither bar nor label.
  if (!title.empty()) {
    // Hung from the top edge, the bar's centre lies 4 + 32 = 36 below it, so the bar starts just
    // inside the border.
    GameObject& bar = make_panel(o.transform(), "TitleBar",
                                 {{0, 1}, {1, 1}, {-2 * kBorder, kTitleHeight}, {0, -kBorder - kTitleHeight * 0.5f}},
                                 palette::kTitleBar);
    bar.get_component<Image>()->raycast_target = false;
    make_label(o.transform(), "Title", std::move(title),
               {{0, 1}, {1, 1}, {-2 * kBorder - 16, kTitleHeight}, {0, -kBorder - kTitleHeight * 0.5f}}, 40,
               palette::kAccent);
  }
  return o;
}

Text& make_label(Transform& parent, std::string name, std::string text, Place place, int font_size, Color color,
                 TextAnchor alignment) {
  GameObject& o = element(parent, std::move(name), place);
  auto& label = o.add_component<Text>();
  label.text = std::move(text);
  label.font_size = font_size;
  label.color = color;
  label.alignment = alignment;
  return label;
}

Image& make_image(Transform& parent, std::string name, Sprite sprite, Place place, Color color) {
  GameObject& o = element(parent, std::move(name), place);
  auto& image = o.add_component<Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  return image;
}

Button& make_button(Transform& parent, std::string name, std::string caption, Place place, Color color, int font_size) {
  GameObject& o = element(parent, std::move(name), place);
  auto& image = o.add_component<Image>();
  image.color = color;
  auto& button = o.add_component<Button>();
  // Without a caption there is no "Text" child to find later.
  if (!caption.empty()) make_label(o.transform(), "Text", std::move(caption), Place::fill(), font_size);
  return button;
}

}  // namespace pitlane::content
