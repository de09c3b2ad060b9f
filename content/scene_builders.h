#pragma once
// One builder per scene (each in its own file). They run inside a scene build, so awake waits
// until the builder returns and fields can be set after add_component.

namespace pitlane {
class Runtime;
}

namespace pitlane::content {

struct LevelTable;

void build_splash(Runtime& rt);
void build_main_menu(Runtime& rt);
void build_car_shop(Runtime& rt);
// The level buttons and the levels themselves come from `levels`.
void build_level_selection(Runtime& rt, const LevelTable& levels);
void build_loading(Runtime& rt);
void build_gameplay(Runtime& rt, const LevelTable& levels);

}  // namespace pitlane::content
