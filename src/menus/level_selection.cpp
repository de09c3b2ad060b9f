#include "menus/level_selection.h"

#include "platform/engine/runtime.h"

namespace pitlane {

namespace {
struct LevelSelectionInstance {
  Ref<LevelSelection> ref;
};
}  // namespace

LevelSelection::LevelSelection() : LevelSelection(SelectedMode::get().begin_visit()) {}

LevelSelection::LevelSelection(ModeFlags& flags) : m1(flags.m1), m2(flags.m2), m3(flags.m3), flags_(&flags) {}

void LevelSelection::awake() {
  // awake runs before any start of the scene, so every reader that starts sees this instance.
  runtime().service<LevelSelectionInstance>().ref = Ref<LevelSelection>(this);
}

Ref<LevelSelection> LevelSelection::instance() {
  return Runtime::current().service<LevelSelectionInstance>().ref;
}

}  // namespace pitlane
