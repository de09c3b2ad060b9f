#pragma once
// Button: a clickable UI element. Its on-click list holds bindings, each a label naming the
// operation it calls with its argument ("btnSelectLevelm2(3)", "btn_Play()") and the call
// itself, so tools, scripts and tests can see and press what a button does.
//
// A button is hit in the area of its RectTransform (see UiSystem::click).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/component.h"

namespace pitlane {

class Button : public Component {
 public:
  bool interactable = true;

  // Appends a binding; bindings run in the order they were added. `target` is the type whose
  // operation the label names, when there is one (checks of the scenes compare the two).
  void on_click(std::string label, std::function<void()> fn, std::optional<std::type_index> target = std::nullopt);
  void clear_bindings();
  [[nodiscard]] const std::vector<std::string>& bindings() const { return labels_; }
  // The target type of binding `i` (same order as bindings()).
  [[nodiscard]] std::optional<std::type_index> binding_target(std::size_t i) const { return targets_.at(i); }

  // Whether a press does anything now: interactable, enabled, and the object active.
  [[nodiscard]] bool can_press() const;
  // Runs every binding in order; does nothing when it cannot be pressed. A binding may change
  // the list or destroy the button: the bindings present at the press still run, unless the
  // button itself is gone. Returns whether the press ran.
  bool press();

 private:
  std::vector<std::string> labels_;
  std::vector<std::function<void()>> calls_;
  std::vector<std::optional<std::type_index>> targets_;
};

}  // namespace pitlane
