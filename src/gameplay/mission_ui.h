#pragma once
// MissionUI: the briefing. When the level starts it shows the briefing text of the chosen
// level of the first selected mode and holds game time at 0 until the player closes it; the
// briefing can be reopened (and time held again) at any time.
//
// Scene content: txtMission (the label), panelMission (the panel), and one text per level of
// each mode in missions / missionsm2 / missionsm3 (level N uses entry N - 1). A level without
// a text is logged and keeps the label's authored text. Buttons bind btnCloseBriefing and
// btnOpenBriefing.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;
class Text;

class MissionUI : public Component {
 public:
  Ref<Text> txtMission;
  Ref<GameObject> panelMission;
  std::vector<std::string> missions;
  std::vector<std::string> missionsm2;
  std::vector<std::string> missionsm3;

  void start() override;

  void btnCloseBriefing();
  void btnOpenBriefing();
};

}  // namespace pitlane
