#pragma once
// One rule for a callback that throws, at every boundary where the engine calls game code
// (start, update, fixed and late update, trigger, invoke, routine step, button, frame hook):
// one error line naming the object, the component and the callback, then that component is
// disabled (or that routine, invoke or hook ended), and the frame goes on. A game error must
// not take the frame down with it, nor the waits the scheduler had already moved aside.

#include <exception>
#include <string>
#include <string_view>

namespace pitlane {

class Component;

// The class name of `component` as written in code, without namespaces ("GameManager").
[[nodiscard]] std::string component_type_name(const Component& component);

// The exception's message, or "an unknown exception" for one that is not a std::exception.
[[nodiscard]] std::string exception_message(const std::exception_ptr& error);

// "'Car' collisiondetectionscript.update threw: boom; " — the start of every fault line; the
// caller says what became of the component, routine or invoke.
[[nodiscard]] std::string fault_line(const Component& component, std::string_view callback,
                                     const std::exception_ptr& error);

}  // namespace pitlane
