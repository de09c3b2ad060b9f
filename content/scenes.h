#pragma once
// The game's six scenes: content/ is this project's scene editor. register_scenes gives the
// runtime a builder for every scene name; the game starts in first_scene().

#include <string_view>

namespace pitlane {
class Runtime;
}

namespace pitlane::content {

void register_scenes(Runtime& runtime);
std::string_view first_scene();

}  // namespace pitlane::content
