/*
 * Tests the splash advert, which is shown on request and then goes away by timer or by its close
 * button. It needs no initialize call, stays up across a scene load and counts unscaled time.
 * Requests and actual showings are counted apart, so a request that shows nothing remains visible
 * in the numbers.
 */
#include "platform/ads/splash_ads.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

TEST(SplashAdsTest, ShowsOnceAndClosesItselfInUnscaledTime) {
  World world;
  world.scene("Menu", [](Runtime& rt) { rt.create_object("Menu"); });
  world.scene("Shop", [](Runtime& rt) { rt.create_object("Shop"); });
  world.load("Menu");
  world->set_time_scale(0);
  SplashAds::instance().show_splash();
  EXPECT_TRUE(SplashAds::instance().splash_showing());
  ASSERT_NE(world->find("AdSplash"), nullptr);
  SplashAds::instance().show_splash();  // one at a time
  EXPECT_EQ(SplashAds::instance().splash_shown_count(), 1);
  // The second request is counted although it was ignored, so the two counters differ here.
  EXPECT_EQ(SplashAds::instance().splash_request_count(), 2);

  world->load_scene("Shop");
  world.run_seconds(SplashAds::kSplashSeconds - 0.2);
  EXPECT_TRUE(SplashAds::instance().splash_showing()) << "survives the scene load";
  // The two runs add up to 0.2 seconds past the display time.
  world.run_seconds(0.4);
  EXPECT_FALSE(SplashAds::instance().splash_showing());
  EXPECT_EQ(world->find_any("AdSplash"), nullptr);
}

TEST(SplashAdsTest, CloseButtonAndNoFill) {
  World world;
  SplashAds::instance().show_splash();
  Button* close = world->service<UiSystem>().find_button("AdSplashClose");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->press());
  EXPECT_FALSE(SplashAds::instance().splash_showing());

  // The new fill value takes effect on the very next request, with no reload in between.
  world->app().settings().set("ads.fill", "0");
  SplashAds::instance().show_splash();
  EXPECT_FALSE(SplashAds::instance().splash_showing());
  EXPECT_EQ(SplashAds::instance().splash_shown_count(), 1);
}

}  // namespace
}  // namespace pitlane
