/*
 * Builds the opening text of an error line from a component and a caught exception: fault_line()
 * joins the object's name, the readable class name, the callback and the message.
 */
#include "platform/engine/callback_fault.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/engine/component.h"

namespace pitlane {

std::string component_type_name(const Component& component) {
  const char* mangled = typeid(component).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence free as the deleter; if it fails, the mangled
  // name is used.
  const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                              &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // The class as the game names it: "pitlane::GameManager" and "pitlane::(anonymous namespace)::X"
  // read "GameManager" and "X".
  for (const std::string_view prefix : {"pitlane::", "(anonymous namespace)::"}) {
    // Each search resumes at the erased position, where the following text has moved up, so
    // prefixes inside template arguments go too.
    for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
      name.erase(at, prefix.size());
  }
  return name;
}

std::string exception_message(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

std::string fault_line(const Component& component, std::string_view callback, const std::exception_ptr& error) {
  std::string line = "'" + component.name() + "' " + component_type_name(component) + ".";
  line += callback;
  line += " threw: " + exception_message(error) + "; ";
  return line;
}

}  // namespace pitlane
