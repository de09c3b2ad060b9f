/*
 * Ties every icon-sized promotion to one rotation counter held by the runtime.
 */
#include "promo/promo_icon.h"

#include "platform/engine/runtime.h"
#include "promo/promo_rotation.h"

namespace pitlane {

double& PromoIcon::pickGame() { return runtime().module<PromoRotation>().PromoIcon; }

}  // namespace pitlane
