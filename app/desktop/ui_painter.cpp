/*
 * Turns the UI tree into 2D device calls, working in reference units and scaling to window pixels
 * at the last step. A paint first fixes the two scales and finds the button under the pointer,
 * then flattens each canvas into a parents-first list and draws it object by object, so later
 * entries land on top. The opaque-cover query walks the same lists without drawing and reports
 * which pixels will end up hidden. Its test for a covering image has to agree with how objects are
 * really drawn: a new way to draw an image see-through must be added to both.
 */
#include "app/desktop/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_device.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pitlane::app {

namespace {

Color times(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
// Multiplies channel by channel with no clamping, so a highlight factor of 1.12 can push a bright
// colour above 1.
Color tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The tint a button's graphic takes while it cannot be pressed.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
// Under the pointer, and held down.
constexpr Color kHighlightTint{1.12f, 1.12f, 1.12f, 1};
constexpr Color kPressedTint{0.75f, 0.75f, 0.75f, 1};

// Depth first, parents before children; an inactive object or a disabled nested canvas hides
// its whole subtree (the same order UiSystem hit-tests in, reversed).
void collect(GameObject& object, std::vector<GameObject*>& out, bool is_root) {
  if (!object.active_in_hierarchy()) return;
  // The root's own canvas is not tested here; only canvases nested below it can cut off a subtree.
  if (!is_root) {
    for (const Canvas* c : object.get_components<Canvas>()) {
      if (!c->enabled()) return;
    }
  }
  out.push_back(&object);
  for (Transform* child : object.transform().children()) collect(child->game_object(), out, false);
}

Button* enabled_button(const GameObject& o) {
  for (Button* b : o.get_components<Button>()) {
    if (b->enabled()) return b;
  }
  return nullptr;
}

}  // namespace

// The smaller of the two side ratios is the largest scale that still fits. A 100x100 picture in a
// 200x100 box gives min(2, 1) = 1, so it stays 100x100 and moves 50 to the right to be centred.
// The absolute values let a mirrored uv, with negative width or height, keep a positive size.
Rect fit_picture(const Rect& box, int width, int height, const Rect& uv) {
  const float pw = static_cast<float>(width) * std::abs(uv.width);
  const float ph = static_cast<float>(height) * std::abs(uv.height);
  // Written as negated comparisons so that NaN sizes also take this exit, before anything is
  // divided by zero.
  if (!(pw > 0) || !(ph > 0) || !(box.width > 0) || !(box.height > 0)) return box;
  const float scale = std::min(box.width / pw, box.height / ph);
  const float w = pw * scale;
  const float h = ph * scale;
  return {box.x + (box.width - w) * 0.5f, box.y + (box.height - h) * 0.5f, w, h};
}

void UiPainter::paint(Runtime& runtime, int width, int height) {
  width_ = width;
  height_ = height;
  // A 1920x1080 window over the 1280x720 reference gives 1.5 on both axes. The axes scale
  // separately, so a window of another shape stretches the layout.
  sx_ = static_cast<float>(width) / Canvas::kReferenceWidth;
  sy_ = static_cast<float>(height) / Canvas::kReferenceHeight;
  device_->begin_2d(width, height);
  // Looked up afresh on each paint and afterwards only compared by address, never dereferenced.
  hovered_ = has_pointer_ ? runtime.module<UiSystem>().button_at(pointer_) : nullptr;
  std::vector<GameObject*> order;
  for (Canvas* canvas : runtime.module<UiSystem>().canvases_in_draw_order()) {
    order.clear();
    collect(canvas->game_object(), order, true);
    for (GameObject* o : order) paint_object(*o);
  }
  paint_screen_writer(runtime);
  device_->flush_2d();
}

// Works out its own scales instead of touching the members, so it does not depend on an earlier
// paint. The rectangles replace what was in the list and may overlap one another.
void UiPainter::opaque_cover(Runtime& runtime, int width, int height, std::vector<ScreenRect>& out) {
  out.clear();
  const float sx = static_cast<float>(width) / Canvas::kReferenceWidth;
  const float sy = static_cast<float>(height) / Canvas::kReferenceHeight;
  for (Canvas* canvas : runtime.module<UiSystem>().canvases_in_draw_order()) {
    order_.clear();
    collect(canvas->game_object(), order_, true);
    for (const GameObject* o : order_) {
      if (!covers(*o)) continue;
      const Rect r = o->get_component<RectTransform>()->screen_rect();
      // Only pixels whose centres the image's quad holds: they are the ones it paints.
      const int x0 = std::max(0, static_cast<int>(std::ceil(r.x * sx)));
      // Starts round up and ends round down, so partly covered edge pixels are left out: an extent
      // from 10.4 to 20.7 gives pixels 11 to 19.
      const int y0 = std::max(0, static_cast<int>(std::ceil(r.y * sy)));
      const int x1 = std::min(width, static_cast<int>(std::floor(r.x_max() * sx)));
      const int y1 = std::min(height, static_cast<int>(std::floor(r.y_max() * sy)));
      if (x1 > x0 && y1 > y0) out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  }
}

// Pointer feedback needs no check here, because both feedback tints have an alpha of 1. Partly
// filled images and raw images are not counted as cover.
bool UiPainter::covers(const GameObject& object) {
  if (object.get_component<RectTransform>() == nullptr) return false;
  const auto* image = object.get_component<Image>();
  if (image == nullptr || !image->enabled() || image->type != ImageType::Simple || image->color.a < 1.0f) {
    return false;
  }
  if (CanvasGroup::combined_alpha(object) < 1.0f) return false;
  // A button that cannot be pressed is drawn see-through.
  if (const Button* button = enabled_button(object);
      button != nullptr && !(button->interactable && CanvasGroup::allows_interaction(object))) {
    return false;
  }
  // An image without a sprite is drawn as a plain coloured quad, so its colour's alpha, checked
  // above, settles the matter.
  return !image->sprite || opaque_picture(image->sprite.texture);
}

// Scans a picture's pixels once and keeps the answer for as long as that picture lives, so it
// relies on the pixels not changing afterwards.
bool UiPainter::opaque_picture(const Texture& texture) {
  if (auto it = opaque_pictures_.find(texture.get()); it != opaque_pictures_.end()) {
    if (it->second.first.lock() == texture) return it->second.second;
  }
  // Only entries whose picture is gone are dropped, so the map can still exceed this size while
  // more pictures are alive.
  if (opaque_pictures_.size() > 256)
    std::erase_if(opaque_pictures_, [](const auto& e) { return e.second.first.expired(); });
  // A picture without pixel data counts as see-through, which costs some extra shading but hides
  // nothing wrongly.
  bool opaque = !texture->rgba.empty();
  // Alpha is the fourth byte of each texel; the scan stops at the first one below 255.
  for (std::size_t i = 3; opaque && i < texture->rgba.size(); i += 4) opaque = texture->rgba[i] == 255;
  opaque_pictures_[texture.get()] = {texture, opaque};
  return opaque;
}

// Uses the scales left by the latest paint; before the first one they are 1, so units equal
// pixels.
void UiPainter::draw_rect(const Rect& r, Color color) {
  device_->quad(r.x * sx_, r.y * sy_, r.x_max() * sx_, r.y_max() * sy_, color, 0);
}

void UiPainter::draw_text(std::string_view utf8, float size, const Rect& box, TextAnchor alignment, Color color) {
  for (const GlyphQuad& q : font_->layout(utf8, size, box, alignment, sy_)) {
    device_->glyph(q.x0 * sx_, q.y0 * sy_, q.x1 * sx_, q.y1 * sy_, q.s0, q.t0, q.s1, q.t1, color);
  }
}

void UiPainter::paint_object(GameObject& object) {
  const auto* rect_transform = object.get_component<RectTransform>();
  const bool is_canvas = object.get_component<Canvas>() != nullptr;
  if (rect_transform == nullptr && !is_canvas) return;
  // A canvas without a rect of its own spans the whole reference area.
  const Rect r = rect_transform != nullptr ? rect_transform->screen_rect() : Canvas::reference_rect();
  const float alpha = CanvasGroup::combined_alpha(object);
  // A fully faded object is skipped entirely, its element hook included.
  if (alpha <= 0.0f) return;

  const Button* button = enabled_button(object);
  const bool dimmed = button != nullptr && !(button->interactable && CanvasGroup::allows_interaction(object));
  bool has_graphic = false;
  // Feedback under the mouse: a little lighter when hovered, darker while held.
  Color feedback = Color::white();
  if (button != nullptr && !dimmed && button == hovered_) feedback = pointer_down_ ? kPressedTint : kHighlightTint;

  if (const auto* image = object.get_component<Image>(); image != nullptr && image->enabled()) {
    has_graphic = true;
    Color c = tint(times(image->color, alpha), feedback);
    if (dimmed) c = tint(c, kDisabledTint);
    const unsigned tex = image->sprite ? device_->texture(image->sprite.texture) : 0;
    const float x0 = r.x * sx_;
    const float y0 = r.y * sy_;
    const float x1 = r.x_max() * sx_;
    const float y1 = r.y_max() * sy_;
    if (image->type != ImageType::Filled) {
      device_->quad(x0, y0, x1, y1, c, tex);
    } else {
      const float fill = image->fill_amount();
      switch (image->fill_method) {
        case FillMethod::Horizontal:
          // The texture is cut along with the quad, so the picture is uncovered rather than
          // squeezed: at fill 0.25 a 200 pixel bar draws 50 pixels with u from 0 to 0.25.
          if (fill > 0) device_->quad(x0, y0, x0 + (x1 - x0) * fill, y1, c, tex, 0, 0, fill, 1);
          break;
        case FillMethod::Vertical:
          // Grows from the bottom. Picture rows count from the top, so fill 0.25 shows v from 0.75
          // to 1.
          if (fill > 0) device_->quad(x0, y0, x1, y0 + (y1 - y0) * fill, c, tex, 0, 1 - fill, 1, 1);
          break;
        case FillMethod::Radial360: {
          // Clockwise from the top, as a pie.
          constexpr float kTwoPi = 6.2831853f;
          const float cx = (x0 + x1) * 0.5f;
          const float cy = (y0 + y1) * 0.5f;
          std::vector<Vec2> rim;
          // Up to 48 segments for a full turn: fill 0.5 gives 24 steps of 7.5 degrees and 25 rim
          // points. The floor of 2 keeps the division below valid at fill 0.
          const int steps = std::max(2, static_cast<int>(std::ceil(fill * 48)));
          for (int i = 0; i <= steps; ++i) {
            const float a = kTwoPi * fill * static_cast<float>(i) / static_cast<float>(steps);
            // Sine on x and cosine on y start the pie at the top and run it clockwise. Separate
            // half sizes make it an ellipse in a rect that is not square.
            rim.emplace_back(cx + std::sin(a) * (x1 - x0) * 0.5f, cy + std::cos(a) * (y1 - y0) * 0.5f);
          }
          if (fill > 0) device_->fan(cx, cy, rim, c);
          break;
        }
      }
    }
  }

  if (const auto* raw = object.get_component<RawImage>(); raw != nullptr && raw->enabled()) {
    has_graphic = true;
    Color c = tint(times(raw->color, alpha), feedback);
    if (dimmed) c = tint(c, kDisabledTint);
    // uv_rect counts from the picture's bottom-left; the device's picture coordinates from its top.
    const Rect& uv = raw->uv_rect;
    // Fitted in screen pixels, so a window of another shape than the reference keeps it true.
    const Rect px{r.x * sx_, r.y * sy_, r.width * sx_, r.height * sy_};
    const Rect fit = raw->texture ? fit_picture(px, raw->texture->width, raw->texture->height, uv) : px;
    // Flipping v swaps the ends: a uv covering the bottom quarter, y 0 and height 0.25, is sent as
    // v 0.75 to 1.
    device_->quad(fit.x, fit.y, fit.x_max(), fit.y_max(), c, device_->texture(raw->texture), uv.x, 1 - uv.y_max(),
                  uv.x_max(), 1 - uv.y);
  }

  if (hook_ && object.name() == hook_name_) {
    // Inset a little so the element's own background frames what is drawn in it.
    const int inset = std::max(1, static_cast<int>(3 * sy_));
    const int x0 = static_cast<int>(std::lround(r.x * sx_)) + inset;
    const int y0 = static_cast<int>(std::lround(r.y * sy_)) + inset;
    const int x1 = static_cast<int>(std::lround(r.x_max() * sx_)) - inset;
    const int y1 = static_cast<int>(std::lround(r.y_max() * sy_)) - inset;
    // An element too small to leave room inside the inset gets no hook call.
    if (x1 > x0 && y1 > y0) {
      // Pending 2D drawing goes out first so the hook's output lands over it; the 2D pass is then
      // begun again for the rest of the UI.
      device_->flush_2d();
      hook_(x0, y0, x1 - x0, y1 - y0);
      device_->begin_2d(width_, height_);
    }
  }

  if (button != nullptr && !has_graphic) {
    // A bare button still has to be seen and hit: a framed light panel.
    Color frame{0.15f, 0.15f, 0.18f, 0.9f * alpha};
    Color face = tint({0.86f, 0.87f, 0.9f, 0.95f * alpha}, feedback);
    if (dimmed) {
      frame = tint(frame, kDisabledTint);
      face = tint(face, kDisabledTint);
    }
    draw_rect(r, frame);
    // Dividing by the scale makes the border two pixels wide at any window size; at scale 1.5 that
    // is 1.33 units.
    const float bx = 2 / sx_;
    const float by = 2 / sy_;
    draw_rect({r.x + bx, r.y + by, r.width - 2 * bx, r.height - 2 * by}, face);
  }

  if (const auto* text = object.get_component<Text>(); text != nullptr && text->enabled() && !text->text.empty()) {
    Color c = times(text->color, alpha);
    if (const Button* parent_button = button; parent_button == nullptr) {
      // A caption fades with the button it belongs to.
      if (const Transform* p = object.transform().parent()) {
        // Only the direct parent is consulted, so text nested deeper inside a button does not take
        // its disabled tint.
        if (const Button* b = enabled_button(p->game_object());
            b != nullptr && !(b->interactable && CanvasGroup::allows_interaction(p->game_object()))) {
          c = tint(c, kDisabledTint);
        }
      }
    } else if (dimmed) {
      c = tint(c, kDisabledTint);
    }
    draw_text(text->text, static_cast<float>(text->font_size), r, text->alignment, c);
  }
}

void UiPainter::paint_screen_writer(Runtime& runtime) {
  const auto* writer = runtime.find_service<ScreenWriter>();
  if (writer == nullptr || !writer->debug_mode() || writer->lines().empty()) return;
  constexpr std::size_t kShown = 8;
  constexpr float kSize = 16;
  const float lh = font_->line_height(kSize);
  const auto& lines = writer->lines();
  // Shows the newest eight: with ten lines it starts at index 2. The comparison keeps the unsigned
  // subtraction from wrapping when there are fewer.
  const std::size_t first = lines.size() > kShown ? lines.size() - kShown : 0;
  const float height = lh * static_cast<float>(lines.size() - first) + 8;
  // Bottom left, clear of a bottom banner (about 90 units tall).
  const Rect panel{6, 100, 520, height};
  draw_rect(panel, {0, 0, 0, 0.55f});
  // The extra 8 in the height is split into 4 above and 4 below the text. With y pointing up,
  // stepping down puts the oldest shown line at the top.
  float y = panel.y_max() - 4;
  for (std::size_t i = first; i < lines.size(); ++i) {
    draw_text(lines[i], kSize, {panel.x + 6, y - lh, 0, lh}, TextAnchor::UpperLeft, {0.7f, 1, 0.7f, 1});
    y -= lh;
  }
}

}  // namespace pitlane::app
