#pragma once
// InitializeAds: sets up the advert mediation package when its scene loads. It is the game's
// only initializer; the package ignores repeated requests, so its scene may load many times.

#include "platform/engine/component.h"

namespace pitlane {

class InitializeAds : public Component {
 public:
  // In awake rather than start: an advert request made from another component's start in
  // the same scene then already finds the package set up.
  void awake() override;
};

}  // namespace pitlane
