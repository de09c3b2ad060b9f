#pragma once
// One builder per scene (each in its own file). They run inside a scene build, so awake waits
// until the builder returns and fields can be set after add_component.

namespace pitlane {
class Runtime;
}

namespace pitlane::content {

void build_splash(Runtime& rt);
void build_main_menu(Runtime& rt);
void build_car_shop(Runtime& rt);
void build_level_selection(Runtime& rt);
void build_loading(Runtime& rt);
void build_gameplay(Runtime& rt);

}  // namespace pitlane::content
