/*
 * Drives the advert control panel in a simulated world. A scene supplies an optional initializer,
 * an output label and the panel; the tests press buttons by calling the panel's methods, then
 * check the label, the ads service and the screen writer. Each test loads the scene before it uses
 * the panel, since the helpers look objects up by name in the current scene. Together they cover
 * the consent gate, the ways a rewarded video can end, and repeated loads.
 */
#include "ads/ad_manager_testing.h"

#include <gtest/gtest.h>

#include "ads/initialize_ads.h"
#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

class ControlPanel : public ::testing::Test {
 protected:
  ControlPanel() {
    // The builder runs at load and reads with_initializer through the captured fixture, so a test
    // can still clear the flag after construction as long as it does so before load().
    world.scene("Ads", [this](Runtime& rt) {
      if (with_initializer) rt.create_object("Init").add_component<InitializeAds>();
      GameObject& label = rt.create_object("OutPut");
      Text& text = label.add_component<Text>();
      // A marker text: finding it later proves that the panel has not written to the label.
      text.text = "authored";
      rt.create_object("Panel").add_component<adManagerTesting>().OutPut = text;
    });
    world.scene("Elsewhere", [](Runtime& rt) { rt.create_object("Elsewhere"); });
  }
  // The frame after the load gives the new components their first update before a test looks at
  // them.
  void load() {
    world.load("Ads");
    world.frame();
  }
  adManagerTesting& panel() { return *world->find("Panel")->get_component<adManagerTesting>(); }
  std::string output() { return world->find("OutPut")->get_component<Text>()->text; }
  AdsManager& ads() { return world->service<AdsManager>(); }
  ScreenWriter& writer() { return world->service<ScreenWriter>(); }

  bool with_initializer = true;
  World world;
};

TEST_F(ControlPanel, AsksForTheSplashAdvertWhenItsSceneLoads) {
  load();
  EXPECT_EQ(world->service<SplashAds>().splash_shown_count(), 1);
  EXPECT_EQ(output(), "authored");
}

// The member pointer lets one loop press every show button and compare the label with that
// button's own text.
struct ShowButton {
  const char* name;
  void (adManagerTesting::*press)();
  const char* shown_text;
};

// The order matters to the consent test: the interstitial is still up when the rewarded button is
// pressed, so the label announces the video although none starts.
const ShowButton kShowButtons[] = {
    {"Banner", &adManagerTesting::showBannerAd, "Showing Banner ad"},
    {"Interstitial", &adManagerTesting::showInterstitialAd, "Showing interstitial"},
    {"Rewarded", &adManagerTesting::showRewardedAd, "Showing rewarded ad"},
};

bool anything_shown(AdsManager& ads) {
  return ads.banner_visible() || ads.interstitial_showing() || ads.rewarded_video_showing();
}

TEST_F(ControlPanel, ShowButtonsAskNothingBeforeConsentWasSet) {
  load();
  for (const ShowButton& b : kShowButtons) {
    SCOPED_TRACE(b.name);
    (panel().*b.press)();
    EXPECT_EQ(output(), "Consent is not set");
    EXPECT_FALSE(anything_shown(ads()));
  }
}

TEST_F(ControlPanel, SetConsentOpensTheGateForEveryButton) {
  load();
  panel().setConsent();
  EXPECT_EQ(output(), "User Consent is set");
  EXPECT_EQ(ads().user_consent(), std::optional<bool>(true));
  for (const ShowButton& b : kShowButtons) {
    SCOPED_TRACE(b.name);
    (panel().*b.press)();
    EXPECT_EQ(output(), b.shown_text);
  }
  // The banner is the bottom smart one; the interstitial was up, so the video was not.
  EXPECT_TRUE(ads().banner_visible());
  EXPECT_EQ(ads().banner_position(), BannerPosition::Bottom);
  EXPECT_EQ(ads().banner_type(), BannerType::Smart);
  EXPECT_TRUE(ads().interstitial_showing());
  EXPECT_FALSE(ads().rewarded_video_showing());
}

// The gate asks whether an answer was recorded, not what it was: a stored false lets the banner
// through just as true does.
TEST_F(ControlPanel, ARecordedRefusalStillOpensTheGate) {
  load();
  ads().set_user_consent(false);
  panel().showBannerAd();
  EXPECT_EQ(output(), "Showing Banner ad");
  EXPECT_TRUE(ads().banner_visible());
}

TEST_F(ControlPanel, RewardedVideoClosedEarlyReportsNotAvailable) {
  load();
  panel().setConsent();
  panel().showRewardedAd();
  ASSERT_TRUE(ads().rewarded_video_showing());
  // Two seconds leave the video unfinished, so closing it reports False. In the next test 11 s are
  // enough for it to finish and close without a call, which reports True.
  world.run_seconds(2);
  ads().close_rewarded_video();
  EXPECT_EQ(writer().last_line(), "Closed rewarded from: House -> Completed False");
  EXPECT_EQ(writer().total_written(), 1u);
  EXPECT_EQ(output(), "not available this moment");
}

TEST_F(ControlPanel, RewardedVideoWatchedToTheEndKeepsTheOutput) {
  load();
  panel().setConsent();
  panel().showRewardedAd();
  world.run_seconds(11);
  EXPECT_EQ(writer().last_line(), "Closed rewarded from: House -> Completed True");
  EXPECT_EQ(writer().total_written(), 1u);
  EXPECT_EQ(output(), "Showing rewarded ad");
}

TEST_F(ControlPanel, CompleteMethodWritesTheAdvertiserItWasGiven) {
  load();
  panel().CompleteMethod(true, "Network A");
  EXPECT_EQ(writer().last_line(), "Closed rewarded from: Network A -> Completed True");
  EXPECT_EQ(output(), "authored");
  // An empty advertiser leaves two spaces in the line. Only the false result replaces the label
  // text; the true one above left it as authored.
  panel().CompleteMethod(false, "");
  EXPECT_EQ(writer().last_line(), "Closed rewarded from:  -> Completed False");
  EXPECT_EQ(output(), "not available this moment");
}

TEST_F(ControlPanel, WithoutAnInitializerTheRequestIsReportedButNothingComesBack) {
  with_initializer = false;
  load();
  panel().setConsent();
  panel().showRewardedAd();
  EXPECT_EQ(output(), "Showing rewarded ad");
  // Longer than the 11 s in which a video runs to its end, so the silence is not a matter of
  // waiting too briefly.
  world.run_seconds(15);
  EXPECT_FALSE(ads().rewarded_video_showing());
  EXPECT_EQ(writer().total_written(), 0u);
  EXPECT_EQ(output(), "Showing rewarded ad");
}

TEST_F(ControlPanel, AVideoThatOutlivesThePanelIsHarmless) {
  load();
  panel().setConsent();
  panel().showRewardedAd();
  world.load("Elsewhere");  // the panel goes; the video stays up
  world.run_seconds(11);
  EXPECT_FALSE(ads().rewarded_video_showing());
  // The same ending writes one line while the panel exists; with its scene gone, nothing is
  // written.
  EXPECT_EQ(writer().total_written(), 0u);
}

TEST_F(ControlPanel, InitializerMayLoadManyTimes) {
  EXPECT_FALSE(ads().is_initialized());
  load();
  EXPECT_TRUE(ads().is_initialized());
  // This banner, shown between loads, is the witness: an initialize that started over would take
  // it down.
  ads().show_banner(BannerPosition::Top, BannerType::Standard);
  world.load("Elsewhere");
  load();
  load();
  EXPECT_TRUE(ads().is_initialized());
  EXPECT_TRUE(ads().banner_visible()) << "a repeated initialize leaves the shown banner alone";
  // Three loads ran the initializer's scene, yet the network was set up once.
  EXPECT_EQ(world.log().count("Ads: house network initialized"), 1u);
}

}  // namespace
}  // namespace pitlane
