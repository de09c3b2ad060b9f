/*
 * Connects the banner to the rotation counter that PromoRotation keeps for it.
 */
#include "promo/promo_banner.h"

#include "platform/engine/runtime.h"
#include "promo/promo_rotation.h"

namespace pitlane {

double& PromoBanner::pickGame() { return runtime().module<PromoRotation>().PromoBanner; }

}  // namespace pitlane
