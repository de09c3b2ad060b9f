/*
 * Shows a level's briefing and ties the panel to game time: opening it stops time, closing it lets
 * time run at normal speed. The text is picked once, at start, from the selected mode and the
 * stored level, so reopening shows whatever the label already holds.
 */
#include "gameplay/mission_ui.h"

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"
#include "state/preferences.h"
#include "state/selected_mode.h"

namespace pitlane {

void MissionUI::start() {
  if (panelMission) panelMission->set_active(true);
  const ModeFlags* flags = runtime().module<SelectedMode>().instance();
  // Only the first selected mode is briefed; the later flags are not looked at.
  if (const int mode = flags != nullptr ? flags->first() : 0; mode != 0) {
    const std::vector<std::string>& texts = mode == 2 ? missionsm2 : mode == 3 ? missionsm3 : missions;
    const std::int32_t level = runtime().module<Preferences>().level_of_mode(mode);
    // Widened before subtracting so that the lowest 32-bit level cannot wrap. Level 3 reads entry
    // 2; level 0 gives -1 and is logged.
    const long long index = static_cast<long long>(level) - 1;
    if (index >= 0 && index < static_cast<long long>(texts.size())) {
      if (txtMission) txtMission->text = texts[static_cast<std::size_t>(index)];
    } else {
      runtime().log().warning("MissionUI: no briefing for level " + std::to_string(level) + " of mode " +
                              std::to_string(mode) + " (the mode has " + std::to_string(texts.size()) + ")");
    }
  }
  // Time stops even when no text was found, so btnCloseBriefing is needed in that case too.
  runtime().set_time_scale(0.0f);
}

void MissionUI::btnCloseBriefing() {
  runtime().set_time_scale(1.0f);
  if (panelMission) panelMission->set_active(false);
}

void MissionUI::btnOpenBriefing() {
  if (panelMission) panelMission->set_active(true);
  runtime().set_time_scale(0.0f);
}

}  // namespace pitlane
