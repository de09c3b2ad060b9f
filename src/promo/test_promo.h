#pragma once
// TestPromo: an empty placeholder presenter kept for scenes that reference it.

#include "platform/engine/component.h"

namespace pitlane {

class TestPromo : public Component {
 public:
  void Show() {}
};

}  // namespace pitlane
