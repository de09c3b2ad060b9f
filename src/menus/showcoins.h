#pragma once
// showcoins: a label that always shows the coin balance ("Coins" in the store, 0 when never
// written). It reads the store when its scene starts and again every frame, so a change made
// anywhere shows on the next frame. Any scene may hold one; it needs a Text on its own object.

#include "platform/engine/component.h"

namespace pitlane {

class showcoins : public Component {
 public:
  void start() override { refresh(); }
  void update() override { refresh(); }

 private:
  void refresh();
};

}  // namespace pitlane
