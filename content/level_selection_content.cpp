// "LevelSelection": three mode buttons, three mode panels with one level button for each level
// of that mode in the level table, lock pictures on the levels of modes 2 and 3, and the back
// buttons.

#include <algorithm>
#include <string>

#include "content/art.h"
#include "content/level_table.h"
#include "content/scene_builders.h"
#include "content/ui_kit.h"
#include "menus/bindings.h"
#include "menus/level_selection.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace pitlane::content {

namespace {

constexpr int kColumns = 5;

using SelectOp = void (LevelSelection::*)(int);

// One mode panel: a title, a level button for each of the mode's `levels` in rows of five
// (rows get lower when there are more than two), and (mode 1) its own back button.
GameObject& mode_panel(Transform& canvas, LevelSelection& screen, int mode, int levels, const char* title, SelectOp op,
                       const char* op_name, std::vector<Ref<Button>>& buttons) {
  GameObject& panel = make_window(canvas, "mode" + std::to_string(mode), Place::centre({1100, 440}, {0, -110}), title);
  const int rows = std::max(2, (levels + kColumns - 1) / kColumns);
  const float row_height = 320.0f / static_cast<float>(rows);
  for (int j = 0; j < levels; ++j) {
    const int column = j % kColumns;
    const int row = j / kColumns;
    const float x = -400.0f + static_cast<float>(column) * 200.0f;
    const float y = 120.0f - row_height * 0.5f - static_cast<float>(row) * row_height;
    Button& b = make_button(panel.transform(), "Level" + std::to_string(j + 1), std::to_string(j + 1),
                            Place::centre({150, row_height - 30.0f}, {x, y}), palette::kButtonDark,
                            std::min(48, static_cast<int>(row_height * 0.35f)));
    bind(b, screen, op_name, op, j + 1);
    if (mode != 1) {
      // The lock pass shows or hides this child by the mode's unlocked count.
      make_image(b.transform(), mode == 2 ? "lockm2" : "lockm3", art::lock(), Place::at({1, 1}, {56, 56}, {-22, -22}));
    }
    buttons.emplace_back(b);
  }
  if (mode == 1) {
    bind(make_button(panel.transform(), "btn_back12", "Close", Place::at({1, 1}, {140, 56}, {-90, -45}),
                     palette::kButtonDark, 26),
         screen, "btn_back12", &LevelSelection::btn_back12);
  }
  panel.set_active(false);
  return panel;
}

}  // namespace

void build_level_selection(Runtime& rt, const LevelTable& levels) {
  GameObject& canvas = make_canvas(rt, "LevelSelectionCanvas");
  make_panel(canvas.transform(), "Background", Place::fill(), Color{0.06f, 0.09f, 0.15f, 1});
  make_label(canvas.transform(), "Title", "Choose a mode and a level", Place::at({0.5f, 1}, {1000, 70}, {0, -125}), 40);

  auto& screen = rt.create_object("LevelSelection").add_component<LevelSelection>();
  screen.lockSpritem2 = art::lock();
  screen.lockSpritem3 = art::lock();
  screen.BtnClickClip = art::click_sound();

  bind(make_button(canvas.transform(), "modeone", "Free Drive", Place::at({0.5f, 1}, {300, 70}, {-340, -205})), screen,
       "modeone", &LevelSelection::modeone);
  bind(make_button(canvas.transform(), "modetwo", "Damage", Place::at({0.5f, 1}, {300, 70}, {0, -205})), screen,
       "modetwo", &LevelSelection::modetwo);
  bind(make_button(canvas.transform(), "modethree", "Challenge", Place::at({0.5f, 1}, {300, 70}, {340, -205})), screen,
       "modethree", &LevelSelection::modethree);

  auto count = [&levels](int mode) { return static_cast<int>(levels.of_mode(mode).size()); };
  screen.mode1 = mode_panel(canvas.transform(), screen, 1, count(1), "Free Drive", &LevelSelection::btnSelectLevel,
                            "btnSelectLevel", screen.levels);
  screen.mode2 = mode_panel(canvas.transform(), screen, 2, count(2), "Damage: six hits wreck the car",
                            &LevelSelection::btnSelectLevelm2, "btnSelectLevelm2", screen.levelsm2);
  screen.mode3 = mode_panel(canvas.transform(), screen, 3, count(3), "Challenge", &LevelSelection::btnSelectLevelm3,
                            "btnSelectLevelm3", screen.levelsm3);

  bind(make_button(canvas.transform(), "btn_back", "Back", Place::at({0, 1}, {160, 60}, {100, -50}),
                   palette::kButtonDark),
       screen, "btn_back", &LevelSelection::btn_back);
}

}  // namespace pitlane::content
