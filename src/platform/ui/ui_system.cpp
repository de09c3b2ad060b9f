#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pitlane {

namespace {

// Objects of a canvas in drawing order (depth first, parents before children, earlier
// siblings first). Inactive objects and disabled nested canvases hide their whole subtree.
void collect_draw_order(GameObject& object, std::vector<GameObject*>& out, bool is_root) {
  if (!object.active_in_hierarchy()) return;
  if (!is_root) {
    for (const Canvas* c : object.get_components<Canvas>()) {
      if (!c->enabled()) return;
    }
  }
  out.push_back(&object);
  for (Transform* child : object.transform().children()) collect_draw_order(child->game_object(), out, false);
}

bool is_raycast_graphic(const GameObject& o) {
  if (const auto* img = o.get_component<Image>(); img != nullptr && img->enabled() && img->raycast_target) return true;
  if (const auto* raw = o.get_component<RawImage>(); raw != nullptr && raw->enabled() && raw->raycast_target)
    return true;
  if (const auto* txt = o.get_component<Text>(); txt != nullptr && txt->enabled() && txt->raycast_target) return true;
  return false;
}

Button* enabled_button(const GameObject& o) {
  for (Button* b : o.get_components<Button>()) {
    if (b->enabled()) return b;
  }
  return nullptr;
}

// The button a hit on `o` belongs to: its own, else the nearest one above it on the canvas
// (an icon or label inside a button).
Button* owning_button(const GameObject& o, const GameObject& canvas_object) {
  for (const Transform* t = &o.transform(); t != nullptr; t = t->parent()) {
    if (Button* b = enabled_button(t->game_object())) return b;
    if (&t->game_object() == &canvas_object) break;
  }
  return nullptr;
}

}  // namespace

void UiSystem::set_screen_size(float width, float height) {
  screen_size_ = {width > 1 ? width : 1, height > 1 ? height : 1};
}

Vec2 UiSystem::screen_to_reference(Vec2 p) const {
  return {p.x * Canvas::kReferenceWidth / screen_size_.x, p.y * Canvas::kReferenceHeight / screen_size_.y};
}

Vec2 UiSystem::reference_to_screen(Vec2 p) const {
  return {p.x * screen_size_.x / Canvas::kReferenceWidth, p.y * screen_size_.y / Canvas::kReferenceHeight};
}

std::vector<Canvas*> UiSystem::canvases_in_draw_order() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : runtime_->find_objects_of_type<Canvas>()) {
    if (&c->root_canvas() == c && c->is_shown()) roots.push_back(c);
  }
  // Creation order breaks ties: of two canvases with the same order, the later is on top.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sorting_order < b->sorting_order; });
  return roots;
}

Button* UiSystem::button_at(Vec2 screen_point) const {
  const Vec2 p = screen_to_reference(screen_point);
  const std::vector<Canvas*> canvases = canvases_in_draw_order();
  std::vector<GameObject*> order;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* canvas = *it;
    GameObject& canvas_object = canvas->game_object();
    order.clear();
    collect_draw_order(canvas_object, order, true);
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
      const GameObject& o = **at;
      const auto* rt = o.get_component<RectTransform>();
      if (rt == nullptr) continue;
      Button* own = enabled_button(o);
      if (own == nullptr && !is_raycast_graphic(o)) continue;
      if (!CanvasGroup::receives_raycasts(o)) continue;
      // Faded out entirely: a player sees nothing there, so nothing there may take the tap.
      if (CanvasGroup::combined_alpha(o) <= 0.0f) continue;
      if (!rt->screen_rect().contains(p)) continue;
      Button* target = own != nullptr ? own : owning_button(o, canvas_object);
      if (target == nullptr) return nullptr;  // a panel or picture covers whatever is beneath
      if (target->can_press() && CanvasGroup::allows_interaction(target->game_object())) return target;
      // A button that cannot be pressed lets the click fall through to what lies beneath.
    }
  }
  return nullptr;
}

bool UiSystem::click(Vec2 screen_point) {
  Button* b = button_at(screen_point);
  return b != nullptr && b->press();
}

std::vector<Button*> UiSystem::visible_buttons() const {
  std::vector<Button*> out;
  std::vector<GameObject*> order;
  for (Canvas* c : canvases_in_draw_order()) {
    order.clear();
    collect_draw_order(c->game_object(), order, true);
    for (GameObject* o : order) {
      for (Button* b : o->get_components<Button>()) {
        if (b->enabled() && CanvasGroup::combined_alpha(*o) > 0.0f) out.push_back(b);
      }
    }
  }
  return out;
}

Button* UiSystem::find_button(std::string_view key) const {
  const auto named = [&](const Button* b) { return b->game_object().name() == key; };
  const auto labelled = [&](const Button* b) {
    return std::find(b->bindings().begin(), b->bindings().end(), key) != b->bindings().end();
  };
  const std::vector<Button*> visible = visible_buttons();
  // Topmost first. (Reverse iterators rather than std::views::reverse: clang-14 with this
  // libstdc++ cannot compile the view, and the fuzz build uses clang.)
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    if (named(*it)) return *it;
  }
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    if (labelled(*it)) return *it;
  }
  const std::vector<Button*> all = runtime_->find_objects_of_type<Button>(true);
  for (Button* b : all) {
    if (named(b)) return b;
  }
  for (Button* b : all) {
    if (labelled(b)) return b;
  }
  return nullptr;
}

}  // namespace pitlane
