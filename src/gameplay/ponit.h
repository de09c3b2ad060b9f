#pragma once
// Ponit: a marker with one flag, cleared when the scene starts. Nothing else reads it; it is
// kept for the scene objects that carry it.

#include "platform/engine/component.h"

namespace pitlane {

class Ponit : public Component {
 public:
  bool Assigned = false;

  void start() override { Assigned = false; }
};

}  // namespace pitlane
