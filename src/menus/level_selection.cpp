#include "menus/level_selection.h"

#include <string>

#include "platform/ads/ads_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"

namespace pitlane {

namespace {
void set_active(const Ref<GameObject>& object, bool active) {
  if (object) object->set_active(active);
}
}  // namespace

// Made before it is attached to an object: no runtime of its own is at hand yet.
LevelSelection::LevelSelection() : LevelSelection(SelectedMode::get().begin_visit()) {}

LevelSelection::LevelSelection(ModeFlags& flags) : m1(flags.m1), m2(flags.m2), m3(flags.m3), flags_(&flags) {}

void LevelSelection::awake() {
  // awake runs before any start of the scene, so every reader that starts sees this instance.
  runtime().module<LevelSelectionInstance>().ref = Ref<LevelSelection>(this);
}

Ref<LevelSelection> LevelSelection::instance() { return Runtime::current().module<LevelSelectionInstance>().ref; }

void LevelSelection::start() {
  AdsManager& ads = runtime().module<AdsManager>();
  ads.hide_banner();
  ads.show_banner(BannerPosition::Top, BannerType::Standard);
  // The player may arrive from a scene that left time stopped; the 1 s wait needs it running.
  runtime().set_time_scale(1.0f);
  lock_pass(2, levelsm2, "lockm2", multipleLockSpritem2, lockSpritem2);
  lock_pass(3, levelsm3, "lockm3", multipleLockSpritem3, lockSpritem3);
  srcBtnClick = game_object().add_component<AudioSource>();
}

void LevelSelection::lock_pass(int mode, const std::vector<Ref<Button>>& buttons, std::string_view lock_child,
                               const std::vector<Sprite>& multiple, const Sprite& single) {
  Log& log = runtime().log();
  for (std::size_t j = 0; j < buttons.size(); ++j) {
    const int u = runtime().module<Preferences>().unlock_of_mode(mode);
    Button* button = buttons[j].get();
    if (button == nullptr) {
      log.warning("LevelSelection: level button " + std::to_string(j + 1) + " of mode " + std::to_string(mode) +
                  " is missing");
      continue;
    }
    // Compared in 64 bits: an unlocked count of INT_MIN must not wrap when 1 is taken off.
    const bool locked = static_cast<long long>(j) > static_cast<long long>(u) - 1;
    Transform* child = button->transform().find(lock_child);
    if (locked) {
      button->interactable = false;
      Image* lock = child != nullptr ? child->game_object().get_component<Image>() : nullptr;
      if (lock == nullptr) {
        log.warning("LevelSelection: level button " + std::to_string(j + 1) + " of mode " + std::to_string(mode) +
                    " has no " + std::string(lock_child) + " image");
        continue;
      }
      if (!multipleLocks) {
        lock->sprite = single;
      } else if (j < multiple.size()) {
        lock->sprite = multiple[j];
      } else {
        log.warning("LevelSelection: no lock picture for level " + std::to_string(j + 1) + " of mode " +
                    std::to_string(mode));
      }
    } else {
      button->interactable = true;
      if (child != nullptr) child->game_object().set_active(false);
    }
  }
}

void LevelSelection::choose(int mode, int level) {
  if (mode == 1) m1 = true;
  if (mode == 2) m2 = true;
  if (mode == 3) m3 = true;
  // Saved before the wait: a crash during the second must not lose the choice.
  runtime().module<Preferences>().set_level_of_mode(mode, level);
  start_routine(LoadLoading());
}

void LevelSelection::btnSelectLevel(int levelNum) { choose(1, levelNum); }
void LevelSelection::btnSelectLevelm2(int levelNumm2) { choose(2, levelNumm2); }
void LevelSelection::btnSelectLevelm3(int levelNumm3) { choose(3, levelNumm3); }

Routine LevelSelection::LoadLoading() {
  co_await wait_seconds(kLoadDelaySeconds);
  runtime().load_scene(scenes::kLoadingScene);
}

void LevelSelection::modeone() {
  set_active(mode1, true);
  set_active(mode2, false);
  set_active(mode3, false);
}

void LevelSelection::modetwo() {
  set_active(mode2, true);
  set_active(mode1, false);
  set_active(mode3, false);
}

void LevelSelection::modethree() {
  set_active(mode3, true);
  set_active(mode1, false);
  set_active(mode2, false);
}

void LevelSelection::btn_back12() { set_active(mode1, false); }

void LevelSelection::btn_back() { runtime().load_scene(scenes::kCarShop); }

}  // namespace pitlane
