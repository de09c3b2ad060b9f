#pragma once
// Button bindings for the menu screens. A binding's label names the operation with its argument
// ("btnSelectLevelm2(3)", "btn_Play()"), which is how scripts and tests find and press a
// button; the binding also records the target's type, so a check of the scenes can tell a
// label that names no operation of its target. The call holds a Ref to its component, so a press after the component is
// gone does nothing instead of reaching freed memory.

#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "platform/engine/ref.h"
#include "platform/ui/button.h"

namespace pitlane {

// Binds `button` to `T::op()` of `target`, labelled "name()".
template <class T>
void bind(Button& button, T& target, std::string_view name, void (T::*op)()) {
  button.on_click(
      std::string(name) + "()",
      [ref = Ref<T>(target), op] {
        if (T* t = ref.get()) (t->*op)();
      },
      std::type_index(typeid(T)));
}

// Binds `button` to `T::op(arg)` of `target`, labelled "name(arg)".
template <class T>
void bind(Button& button, T& target, std::string_view name, void (T::*op)(int), int arg) {
  button.on_click(
      std::string(name) + "(" + std::to_string(arg) + ")",
      [ref = Ref<T>(target), op, arg] {
        if (T* t = ref.get()) (t->*op)(arg);
      },
      std::type_index(typeid(T)));
}

}  // namespace pitlane
