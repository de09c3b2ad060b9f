#pragma once
// The bundled demo: what `pitlane` plays when no script is given and no window can be opened.

#include <string_view>

namespace pitlane::app {

std::string_view demo_script();

}  // namespace pitlane::app
