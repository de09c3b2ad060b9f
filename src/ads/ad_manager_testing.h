#pragma once
// adManagerTesting: the advert control panel. Its buttons grant consent and ask for a banner,
// an interstitial and a rewarded video; `OutPut` reports that a request was passed on (not that
// an advert appeared). When its scene loads it asks the second SDK for its splash advert.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Text;

class adManagerTesting : public Component {
 public:
  Ref<Text> OutPut;

  void start() override;

  void setConsent();
  void showBannerAd();
  void showInterstitialAd();
  void showRewardedAd();
  // Rewarded-video completion handler.
  void CompleteMethod(bool completed, const std::string& advertiser);

 private:
  void set_output(const char* text);
};

}  // namespace pitlane
