#pragma once
// Helpers the scene builders use to lay out menus: canvases, panels, labels, images and
// buttons in the 1280x720 reference space. They only create objects and set fields, exactly as
// a scene editor would; nothing here has behaviour of its own.

#include <string>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/ui/text.h"

namespace pitlane {
class Runtime;
class GameObject;
class Transform;
class Button;
class Image;
}  // namespace pitlane

namespace pitlane::content {

// Where an element sits in its parent: anchors, extra size and offset of the pivot.
struct Place {
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 size{100, 30};
  Vec2 offset{0, 0};

  // A fixed-size element centred on an anchor point of the parent.
  static Place at(Vec2 anchor, Vec2 size, Vec2 offset = {0, 0}) { return {anchor, anchor, size, offset}; }
  static Place centre(Vec2 size, Vec2 offset = {0, 0}) { return at({0.5f, 0.5f}, size, offset); }
  // Covers the whole parent.
  static Place fill() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }
};

namespace palette {
// Panels are opaque and lighter than every scene's background, so nothing behind them shows
// through and they stand out from the screen they sit on.
inline constexpr Color kPanel{0.17f, 0.21f, 0.32f, 1};
inline constexpr Color kPanelBorder{0.93f, 0.7f, 0.18f, 1};
inline constexpr Color kTitleBar{0.1f, 0.12f, 0.2f, 1};
inline constexpr Color kButton{0.95f, 0.55f, 0.1f, 1};
inline constexpr Color kButtonDark{0.2f, 0.28f, 0.4f, 1};
inline constexpr Color kText{1, 1, 1, 1};
inline constexpr Color kAccent{1, 0.85f, 0.2f, 1};
}  // namespace palette

GameObject& make_canvas(Runtime& rt, std::string name, int sorting_order = 0);
// A plain rect with an Image (raycast target: it stops clicks to what lies behind).
GameObject& make_panel(Transform& parent, std::string name, Place place, Color color = palette::kPanel);
// An opaque panel with a border and a title bar: a child "Face" fills it inside the border and a
// label "Title" reads `title` across the top. Children made afterwards draw over the face.
GameObject& make_window(Transform& parent, std::string name, Place place, std::string title,
                        Color face = palette::kPanel, Color border = palette::kPanelBorder);
Text& make_label(Transform& parent, std::string name, std::string text, Place place, int font_size = 28,
                 Color color = palette::kText, TextAnchor alignment = TextAnchor::MiddleCenter);
Image& make_image(Transform& parent, std::string name, Sprite sprite, Place place, Color color = Color::white());
// A button with a background image and a caption label (the label is a child named "Text").
Button& make_button(Transform& parent, std::string name, std::string caption, Place place,
                    Color color = palette::kButton, int font_size = 28);

}  // namespace pitlane::content
