#pragma once
// TimeStopNotice: while the number keys have stopped time (KeyPressPaused's stop key, and the
// time scale is still 0), a small notice says so and how to get going again, so a player who
// hit the key by accident does not think the game froze. A pause or briefing that holds time at
// 0 does not show it: they say so themselves.

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/ref.h"

namespace pitlane {

class TimeStopNotice : public Component {
 public:
  Ref<GameObject> notice;              // shown while stopped, hidden otherwise
  KeyCode stop_key = KeyCode::Alpha7;  // the key that stops time

  void update() override;

 private:
  bool stopped_by_key_ = false;
};

}  // namespace pitlane
