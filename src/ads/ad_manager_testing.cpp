/*
 * Passes the button presses of a test panel on to the advert modules and writes a status text
 * after each one. The three show methods go ahead only if a consent choice is already recorded, so
 * setConsent, or a choice made elsewhere, has to come first. A rewarded request finishes later, in
 * CompleteMethod, which is reached through the callback handed over with the request.
 */
#include "ads/ad_manager_testing.h"

#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"

namespace pitlane {

void adManagerTesting::start() { runtime().module<SplashAds>().show_splash(); }

void adManagerTesting::set_output(const char* text) {
  // With no label bound the text is dropped, and the advert calls go ahead all the same.
  if (OutPut) OutPut->text = text;
}

void adManagerTesting::setConsent() {
  runtime().module<AdsManager>().set_user_consent(true);
  set_output("User Consent is set");
}

// The gate asks only whether a choice was recorded: after a refusal the buttons still ask.
void adManagerTesting::showBannerAd() {
  auto& ads = runtime().module<AdsManager>();
  if (!ads.user_consent_was_set()) {
    set_output("Consent is not set");
    return;
  }
  ads.show_banner(BannerPosition::Bottom, BannerType::Smart);
  set_output("Showing Banner ad");
}

void adManagerTesting::showInterstitialAd() {
  auto& ads = runtime().module<AdsManager>();
  if (!ads.user_consent_was_set()) {
    set_output("Consent is not set");
    return;
  }
  ads.show_interstitial();
  set_output("Showing interstitial");
}

void adManagerTesting::showRewardedAd() {
  auto& ads = runtime().module<AdsManager>();
  if (!ads.user_consent_was_set()) {
    set_output("Consent is not set");
    return;
  }
  // The video may close after this panel's scene is gone.
  ads.show_rewarded_video([self = Ref<adManagerTesting>(this)](bool completed, const std::string& advertiser) {
    if (self) self->CompleteMethod(completed, advertiser);
  });
  set_output("Showing rewarded ad");
}

void adManagerTesting::CompleteMethod(bool completed, const std::string& advertiser) {
  runtime().module<ScreenWriter>().add("Closed rewarded from: " + advertiser + " -> Completed " +
                                       (completed ? "True" : "False"));
  // A completed video leaves the label as it stands; only an incomplete one replaces the text.
  if (!completed) set_output("not available this moment");
}

}  // namespace pitlane
