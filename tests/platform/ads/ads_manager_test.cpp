/*
 * Tests the advert manager against a simulated world, from initialization through banners,
 * interstitials and rewarded videos to the on-screen message writer. Requests go to the current
 * runtime's manager, which builds overlay objects that the tests find by name, and time passes
 * only when a test runs frames. Adverts are loaded ahead of use, so availability depends on
 * initialization, on the fill setting and on whether a full-screen advert is already up. The
 * rewarded tests centre on one rule: a video that was shown answers its callback once, while a
 * request that was not accepted gets no answer.
 */
#include "platform/ads/ads_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// One answer from a rewarded video, kept in order of arrival so that tests can check both the
// number of calls and their arguments.
struct Closed {
  bool completed;
  std::string advertiser;
};

// Builds the settings in one expression, so that they can serve as a constructor's default
// argument and be in place before the world starts.
Settings settings_with(std::initializer_list<std::pair<const char*, const char*>> values) {
  Settings s;
  for (const auto& [k, v] : values) s.set(k, v);
  return s;
}

class AdsTest : public ::testing::Test {
 protected:
  // The display times are fixed here because the tests step to just before and just after them,
  // for example 4.9 and then 5.1 seconds for an interstitial. The default argument also lets the
  // parameterized fixtures below derive from this one without a constructor of their own.
  explicit AdsTest(Settings s = settings_with({{"ads.interstitial_seconds", "5"}, {"ads.rewarded_seconds", "10"}}))
      : world(std::move(s)) {
    world.scene("Menu", [](Runtime& rt) { rt.create_object("MenuThing"); });
    world.scene("Other", [](Runtime& rt) { rt.create_object("OtherThing"); });
    world.load("Menu");
  }
  AdsManager& ads() { return AdsManager::instance(); }
  AdsManager::RewardedCallback recorder() {
    return [this](bool completed, std::string advertiser) { closed.push_back({completed, std::move(advertiser)}); };
  }

  World world;
  std::vector<Closed> closed;
};

TEST_F(AdsTest, NothingIsShownAndNoCallbackRunsBeforeInitialize) {
  EXPECT_FALSE(ads().is_rewarded_video_available());
  EXPECT_FALSE(ads().is_interstitial_available());
  ads().show_banner(BannerPosition::Top, BannerType::Standard);
  ads().show_interstitial();
  ads().show_rewarded_video(recorder());
  world.run_seconds(20);
  EXPECT_EQ(world->find_any("AdBanner"), nullptr);
  EXPECT_EQ(world->find_any("AdInterstitial"), nullptr);
  EXPECT_EQ(world->find_any("AdRewardedVideo"), nullptr);
  EXPECT_FALSE(ads().banner_visible());
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(ads().banner_shown_count() + ads().interstitial_shown_count() + ads().rewarded_shown_count(), 0);

  // Initializing later does not replay the requests made before it.
  ads().initialize();
  // Twenty seconds is longer than either full-screen advert lasts, so a replayed video would have
  // finished and called back by now.
  world.run_seconds(20);
  EXPECT_TRUE(closed.empty());
  EXPECT_FALSE(ads().banner_visible());
  EXPECT_TRUE(ads().is_rewarded_video_available());
}

TEST_F(AdsTest, InitializeTwiceIsHarmless) {
  ads().initialize();
  ads().show_rewarded_video(recorder());
  ads().initialize();  // a second initializer must not drop the showing video
  EXPECT_TRUE(ads().rewarded_video_showing());
  // The log line is written by the first call alone, which shows that the second one returned
  // without setting the network up again.
  EXPECT_EQ(world.log().count("Ads: house network initialized"), 1u);
  world.run_seconds(11);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].completed);
}

TEST_F(AdsTest, ConsentHasThreeStatesAndSurvivesARestart) {
  EXPECT_FALSE(ads().user_consent_was_set());
  EXPECT_FALSE(ads().user_consent().has_value());
  // The missing key is the third state: it tells a player who was never asked from one who
  // refused.
  EXPECT_FALSE(world.store().has_key("UserConsent"));

  ads().set_user_consent(false);
  EXPECT_TRUE(ads().user_consent_was_set());  // a refusal is a recorded choice too
  EXPECT_EQ(ads().user_consent(), std::optional<bool>(false));

  ads().set_user_consent(true);
  // The fallback of -1 is neither answer, so a missing key could not pass for a stored consent.
  EXPECT_EQ(world.store().get_int("UserConsent", -1), 1);
  world.restart();
  EXPECT_TRUE(AdsManager::instance().user_consent_was_set());
  EXPECT_EQ(AdsManager::instance().user_consent(), std::optional<bool>(true));
}

TEST_F(AdsTest, ShowOperationsDoNotLookAtConsent) {
  ads().initialize();
  ASSERT_FALSE(ads().user_consent_was_set());
  ads().show_banner(BannerPosition::Bottom, BannerType::Smart);
  EXPECT_TRUE(ads().banner_visible());
  ads().show_interstitial();
  EXPECT_TRUE(ads().interstitial_showing());

  ads().set_user_consent(false);  // refused: still shown
  // The interstitial has to go first, because a rewarded video does not start while another
  // full-screen advert is up.
  ads().close_interstitial();
  ads().show_rewarded_video(recorder());
  EXPECT_TRUE(ads().rewarded_video_showing());
}

TEST_F(AdsTest, RewardedVideoCompletesOnceAfterItsLengthInUnscaledTime) {
  ads().initialize();
  world->set_time_scale(0);  // the shop or a paused game: adverts still run
  ads().show_rewarded_video(recorder());
  ASSERT_NE(world->find("AdRewardedVideo"), nullptr);
  EXPECT_FALSE(ads().is_rewarded_video_available());
  EXPECT_NEAR(ads().rewarded_seconds_left(), 10.0f, 1e-4);

  world.run_seconds(9.9);
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(ads().rewarded_video_showing());
  // The tolerance leaves room for the countdown moving in whole frames rather than landing exactly
  // on 9.9 seconds.
  EXPECT_NEAR(ads().rewarded_seconds_left(), 0.1f, 0.02f);

  // This brings the total to 10.1 seconds, just past the configured length.
  world.run_seconds(0.2);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].completed);
  EXPECT_EQ(closed[0].advertiser, AdsManager::kAdvertiser);
  EXPECT_FALSE(ads().rewarded_video_showing());
  // The callback has already run, but the overlay object is removed only at the end of a frame, so
  // one more frame passes before looking for it.
  world.frame();
  EXPECT_EQ(world->find_any("AdRewardedVideo"), nullptr);

  world.run_seconds(30);
  EXPECT_EQ(closed.size(), 1u) << "the callback runs exactly once";
  EXPECT_TRUE(ads().is_rewarded_video_available()) << "the next video is loaded";
}

TEST_F(AdsTest, CountdownTextFollowsTheSecondsLeft) {
  ads().initialize();
  ads().show_rewarded_video(recorder());
  auto* count = world->find("AdRewardedVideoCountdown")->get_component<Text>();
  EXPECT_EQ(count->text, "10");
  world.run_seconds(3.5);
  // With 6.5 seconds left the text reads 7, so the remaining time is not simply cut down to whole
  // seconds.
  EXPECT_EQ(count->text, "7");
}

// Every way a video can end before its end gives completed = false, exactly once.
struct EarlyClose {
  const char* name;
  void (*close)(World&);
};

// Runs the same checks for each way of ending a video early, on top of the advert fixture and its
// recorder.
class RewardedEarlyClose : public AdsTest, public ::testing::WithParamInterface<EarlyClose> {};

// Each way is applied three seconds into a ten-second video, so completion by time cannot be what
// triggers the callback.
TEST_P(RewardedEarlyClose, CallsBackOnceWithNotCompleted) {
  ads().initialize();
  ads().show_rewarded_video(recorder());
  world.run_seconds(3);
  GetParam().close(world);
  world.frame();
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_FALSE(closed[0].completed);
  EXPECT_EQ(closed[0].advertiser, "House");
  EXPECT_FALSE(ads().rewarded_video_showing());
  EXPECT_EQ(world->find("AdRewardedVideo"), nullptr);
  world.run_seconds(20);  // past the video's length: no second, completed call
  EXPECT_EQ(closed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RewardedEarlyClose,
    ::testing::Values(EarlyClose{"CloseCall", [](World&) { AdsManager::instance().close_rewarded_video(); }},
                      EarlyClose{"CloseButton",
                                 [](World& w) {
                                   // Pressing the button through the UI system also checks that
                                   // the overlay wired it to the close operation.
                                   Button* b = w->service<UiSystem>().find_button("AdRewardedVideoClose");
                                   ASSERT_NE(b, nullptr);
                                   EXPECT_TRUE(b->press());
                                 }},
                      EarlyClose{"ClosedTwice",
                                 [](World&) {
                                   AdsManager::instance().close_rewarded_video();
                                   // The first call has already used up the callback, so this one
                                   // must find nothing left to answer.
                                   AdsManager::instance().close_rewarded_video();
                                 }},
                      EarlyClose{"OverlayDestroyed",
                                 [](World& w) { w->destroy_immediate(*w->find("AdRewardedVideo")); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(AdsTest, NoVideoReadyMeansNoCallbackEver) {
  // The fill setting is the share of load attempts that yield an advert, from 0 for none to 1 for
  // all. It is set before initialization because that is when the first adverts are loaded.
  world->app().settings().set("ads.fill", "0");
  ads().initialize();
  EXPECT_FALSE(ads().is_rewarded_video_available());
  ads().show_rewarded_video(recorder());
  EXPECT_EQ(world->find_any("AdRewardedVideo"), nullptr);
  world.run_seconds(30);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(ads().rewarded_shown_count(), 0);
}

TEST_F(AdsTest, AFailedLoadIsRetried) {
  world->app().settings().set("ads.fill", "0");
  ads().initialize();
  world->app().settings().set("ads.fill", "1");  // the network has adverts again
  // Changing the setting does not bring an advert by itself; the failed load stays failed until
  // the retry timer runs out.
  EXPECT_FALSE(ads().is_rewarded_video_available());
  // The limit is half a second past the retry delay, enough for one retry to come due. The wait
  // stops as soon as a video is available.
  EXPECT_TRUE(world.run_until([&] { return ads().is_rewarded_video_available(); }, AdsManager::kRetrySeconds + 0.5));
  EXPECT_TRUE(ads().is_interstitial_available());
}

TEST_F(AdsTest, ASecondRequestWhileAVideoShowsIsDroppedUnanswered) {
  ads().initialize();
  ads().show_rewarded_video(recorder());
  // The dropped request never gets its callback, so a caller must not wait for an answer unless
  // its video was accepted.
  int second_calls = 0;
  ads().show_rewarded_video([&](bool, std::string) { ++second_calls; });
  ads().show_interstitial();  // one full-screen advert at a time
  EXPECT_FALSE(ads().interstitial_showing());
  world.run_seconds(25);
  EXPECT_EQ(closed.size(), 1u);
  EXPECT_EQ(second_calls, 0);
  EXPECT_EQ(ads().rewarded_shown_count(), 1);
}

TEST_F(AdsTest, ACallbackMayAskForTheNextVideo) {
  ads().initialize();
  int calls = 0;
  // The callback is a named std::function so that its body can pass itself on as the next request.
  // It is captured by reference, so it has to stay alive until the second video has ended.
  std::function<void(bool, std::string)> again = [&](bool completed, std::string) {
    ++calls;
    if (calls == 1) {
      EXPECT_FALSE(completed);
      // By the time the callback runs, the old video is cleared away and the next one is loaded.
      // Were the callback called any earlier, the request made inside it would be dropped as a
      // second video.
      EXPECT_TRUE(ads().is_rewarded_video_available());
      ads().show_rewarded_video(again);
    }
  };
  ads().show_rewarded_video(again);
  ads().close_rewarded_video();
  EXPECT_TRUE(ads().rewarded_video_showing());
  world.frame();  // the first overlay goes at frame end; the second stays
  EXPECT_NE(world->find("AdRewardedVideo"), nullptr);
  // Eleven seconds lets the second video play its full ten and answer as completed; the call
  // counter stops it from asking for a third.
  world.run_seconds(11);
  EXPECT_EQ(calls, 2);
}

TEST_F(AdsTest, InterstitialClosesItselfAfterItsDisplayTimeEvenAtTimeScaleZero) {
  ads().initialize();
  world->set_time_scale(0);
  ads().show_interstitial();
  ASSERT_NE(world->find("AdInterstitial"), nullptr);
  EXPECT_FALSE(ads().is_rewarded_video_available()) << "no video over an interstitial";
  world.run_seconds(4.9);
  EXPECT_TRUE(ads().interstitial_showing());
  // The total is now 5.1 seconds against a display time of 5, and the time scale of zero has not
  // slowed it.
  world.run_seconds(0.2);
  EXPECT_FALSE(ads().interstitial_showing());
  EXPECT_EQ(world->find("AdInterstitial"), nullptr);
  EXPECT_TRUE(ads().is_rewarded_video_available());
  EXPECT_EQ(ads().interstitial_shown_count(), 1);
}

TEST_F(AdsTest, InterstitialCloseButtonClosesItAtOnce) {
  ads().initialize();
  ads().show_interstitial();
  Button* close = world->service<UiSystem>().find_button("AdInterstitialClose");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->press());
  EXPECT_FALSE(ads().interstitial_showing());
  EXPECT_EQ(world->find("AdInterstitial"), nullptr);
  world.frame();
  ads().show_interstitial();  // the next one is loaded
  EXPECT_TRUE(ads().interstitial_showing());
}

TEST_F(AdsTest, BadTimingSettingsFallBackToTheDefaults) {
  // A negative length and a text that is no number are both rejected, each in favour of its own
  // default.
  world->app().settings().set("ads.interstitial_seconds", "-3");
  world->app().settings().set("ads.rewarded_seconds", "soon");
  ads().initialize();
  ads().show_rewarded_video(recorder());
  EXPECT_NEAR(ads().rewarded_seconds_left(), 10.0f, 1e-4);
  ads().close_rewarded_video();
  ads().show_interstitial();
  // The interstitial is still up at 4.5 seconds and gone at 5.5, which brackets its default
  // length.
  world.run_seconds(4.5);
  EXPECT_TRUE(ads().interstitial_showing());
  world.run_seconds(1);
  EXPECT_FALSE(ads().interstitial_showing());
}

// One banner placement with the layout expected on the test screen, which is 1280 by 720.
struct BannerCase {
  const char* name;
  BannerPosition position;
  BannerType type;
  float y;     // the strip's edge: 720 at the top, 0 at the bottom
  bool spans;  // as wide as the screen
};

// Combines the advert fixture with the table of placements below, so each placement gets a fresh
// world and its own banner.
class BannerLayout : public AdsTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerLayout, StripSitsAtItsEdge) {
  const BannerCase& c = GetParam();
  ads().initialize();
  ads().show_banner(c.position, c.type);
  ASSERT_TRUE(ads().banner_visible());
  auto* strip = world->find("AdBannerStrip")->get_component<RectTransform>();
  const Rect r = strip->screen_rect();
  // Screen coordinates grow upwards from the bottom, so a top banner is measured at its upper edge
  // and a bottom banner at its lower one.
  EXPECT_FLOAT_EQ(c.position == BannerPosition::Top ? r.y_max() : r.y, c.y);
  // Comparing the two truth values tests both directions: a smart banner must span the screen, and
  // a standard one must not.
  EXPECT_EQ(r.width == 1280.0f, c.spans) << r.width;
  EXPECT_GT(r.height, 0.0f);
  EXPECT_EQ(ads().banner_position(), c.position);
  EXPECT_EQ(ads().banner_type(), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BannerLayout,
    ::testing::Values(BannerCase{"TopStandard", BannerPosition::Top, BannerType::Standard, 720, false},
                      BannerCase{"BottomSmart", BannerPosition::Bottom, BannerType::Smart, 0, true},
                      BannerCase{"TopSmart", BannerPosition::Top, BannerType::Smart, 720, true},
                      BannerCase{"BottomStandard", BannerPosition::Bottom, BannerType::Standard, 0, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(AdsTest, BannerStaysAcrossSceneLoadsUntilHidden) {
  ads().initialize();
  ads().show_banner(BannerPosition::Top, BannerType::Standard);
  world->load_scene("Other");
  world.frame();
  ASSERT_NE(world->find("OtherThing"), nullptr);
  EXPECT_TRUE(ads().banner_visible());
  EXPECT_NE(world->find("AdBanner"), nullptr);

  // Shown again while up: moved, not doubled.
  ads().show_banner(BannerPosition::Bottom, BannerType::Smart);
  // Moving a visible banner is not counted as showing another; only the show after a hide raises
  // the count to 2.
  EXPECT_EQ(ads().banner_shown_count(), 1);
  EXPECT_EQ(world->find_objects_of_type<RectTransform>().size(), 2u);  // strip and its close button

  ads().hide_banner();
  EXPECT_FALSE(ads().banner_visible());
  EXPECT_EQ(world->find("AdBanner"), nullptr);
  ads().hide_banner();  // hiding nothing is fine
  ads().show_banner(BannerPosition::Top, BannerType::Standard);
  EXPECT_TRUE(ads().banner_visible());
  EXPECT_EQ(ads().banner_shown_count(), 2);
}

TEST_F(AdsTest, BannerCloseButtonHidesIt) {
  ads().initialize();
  ads().show_banner(BannerPosition::Bottom, BannerType::Standard);
  Button* close = world->service<UiSystem>().find_button("AdBannerClose");
  ASSERT_NE(close, nullptr);
  close->press();
  EXPECT_FALSE(ads().banner_visible());
}

TEST_F(AdsTest, NoFillShowsNoBanner) {
  world->app().settings().set("ads.fill", "0");
  ads().initialize();
  ads().show_banner(BannerPosition::Top, BannerType::Standard);
  EXPECT_FALSE(ads().banner_visible());
  EXPECT_EQ(world->find_any("AdBanner"), nullptr);
}

TEST_F(AdsTest, PartialFillDrawsDoNotMoveTheGameRandomSequence) {
  float expected = 0;
  {
    // Both worlds begin with the same random sequence, so the first value drawn here is what the
    // fixture's world must still give after all the advert draws. The inner scope ends the
    // reference world before the manager is used, so that the manager found is the fixture's.
    World reference;  // the newest runtime is the current one: keep it out of the way below
    expected = reference->random().value();
  }
  world->app().settings().set("ads.fill", "0.5");
  ads().initialize();
  int shown = 0;
  for (int i = 0; i < 200; ++i) {
    // Each round needs the hide below, since showing a banner that is already up would move it
    // without a new draw.
    ads().show_banner(BannerPosition::Top, BannerType::Standard);
    shown += ads().banner_visible() ? 1 : 0;
    ads().hide_banner();
  }
  // At a fill of 0.5, 200 draws give about 100 banners with a standard deviation near 7, so these
  // bounds are about seven deviations away and still catch a fill that is ignored.
  EXPECT_GT(shown, 50);
  EXPECT_LT(shown, 150);
  // Exact equality is intended: a single advert draw taken from the game's generator would shift
  // the sequence and give another value.
  EXPECT_EQ(world->random().value(), expected);
}

TEST(ScreenWriterTest, KeepsTheNewestLines) {
  World world;
  ScreenWriter::write("first");
  EXPECT_EQ(ScreenWriter::instance().last_line(), "first");
  EXPECT_EQ(&AdsManager::instance().screen_writer(), &ScreenWriter::instance());
  for (std::size_t i = 0; i < ScreenWriter::kMaxLines + 5; ++i) ScreenWriter::write("line " + std::to_string(i));
  const auto& lines = ScreenWriter::instance().lines();
  EXPECT_EQ(lines.size(), ScreenWriter::kMaxLines);
  EXPECT_EQ(lines.back(), "line " + std::to_string(ScreenWriter::kMaxLines + 4));
  EXPECT_EQ(lines.front(), "line 5");
  // The total goes on counting lines that have been dropped: the first one plus the limit and five
  // more.
  EXPECT_EQ(ScreenWriter::instance().total_written(), ScreenWriter::kMaxLines + 6);
  EXPECT_FALSE(world.log().contains("first")) << "the writer is the screen, not the log";
}

TEST(ScreenWriterTest, DebugModeFromSettings) {
  World plain;
  EXPECT_FALSE(ScreenWriter::instance().debug_mode());
  Settings s;
  s.set("ads.debug", "true");
  // The plain world is still alive here, but the newest runtime is the current one, so the writer
  // found below belongs to this world.
  World debug(s);
  EXPECT_TRUE(ScreenWriter::instance().debug_mode());
}

}  // namespace
}  // namespace pitlane
