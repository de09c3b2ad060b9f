#include "platform/ui/button.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace pitlane {

void Button::on_click(std::string label, std::function<void()> fn, std::optional<std::type_index> target) {
  labels_.push_back(std::move(label));
  calls_.push_back(std::move(fn));
  targets_.push_back(target);
}

void Button::clear_bindings() {
  labels_.clear();
  calls_.clear();
  targets_.clear();
}

bool Button::can_press() const { return interactable && !is_destroyed() && is_active_and_enabled(); }

bool Button::press() {
  if (!can_press()) return false;
  // A copy, so a binding that rebinds the button or destroys it at once does not pull the
  // list out from under this loop.
  const std::vector<std::function<void()>> calls = calls_;
  const Ref<Button> self(this);
  for (const auto& call : calls) {
    if (!self) break;
    if (call) call();
  }
  return true;
}

}  // namespace pitlane
