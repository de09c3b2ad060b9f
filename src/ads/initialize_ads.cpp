/*
 * Has the runtime's AdsManager initialize itself when this component awakes.
 */
#include "ads/initialize_ads.h"

#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"

namespace pitlane {

void InitializeAds::awake() { runtime().module<AdsManager>().initialize(); }

}  // namespace pitlane
