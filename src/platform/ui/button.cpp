#include "platform/ui/button.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/runtime.h"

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
  const std::vector<std::string> labels = labels_;
  const Ref<Button> self(this);
  Runtime& rt = runtime();
  for (std::size_t i = 0; i < calls.size(); ++i) {  // NOLINT(modernize-loop-convert): labels run beside
    if (!self) break;
    // A binding that throws disables the button: its later bindings do not run.
    if (calls[i] && !rt.guarded(*this, "on_click " + labels[i], calls[i])) break;
  }
  return true;
}

}  // namespace pitlane
