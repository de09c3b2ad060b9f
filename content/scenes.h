#pragma once
// The game's six scenes: content/ is this project's scene editor. register_scenes gives the
// runtime a builder for every scene name; the game starts in first_scene().

#include <string_view>

#include "content/level_table.h"

namespace pitlane {
class Runtime;
}

namespace pitlane::content {

// The level-selection and gameplay scenes are built from `levels` (a copy is kept for as long
// as the runtime builds scenes); by default the table built into the game.
void register_scenes(Runtime& runtime, LevelTable levels = builtin_level_table());
std::string_view first_scene();

}  // namespace pitlane::content
