#pragma once
// The main menu's promotions of the maker's other games: one banner, two icons and the
// full-screen presenter with the menu button that shows it.

namespace pitlane {
class Runtime;
class Transform;
}  // namespace pitlane

namespace pitlane::content {

void build_main_menu_promotions(Runtime& rt, Transform& menu_canvas);

}  // namespace pitlane::content
