#pragma once
// PromoRotation: the rotation counters of the three presenter classes (their `pickGame`), a
// runtime service so that every instance of a class shares one counter for the whole process,
// across scene loads, and a fresh process (a fresh Runtime) starts again at 0. Never stored.

namespace pitlane {

struct PromoRotation {
  double CrossPromo = 0;
  double PromoBanner = 0;
  double PromoIcon = 0;
};

}  // namespace pitlane
