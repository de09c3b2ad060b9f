/*
 * Tests the main menu through what a visit leaves behind: the visit counter, the log, adverts,
 * time scale, sound and opened links. open_menu loads the scene and runs a frame, and each call
 * counts as a further visit, so tests that depend on the counter call it a known number of times.
 * Stored counts and advert consent have to be set before it, because the menu acts on them as it
 * opens.
 */
#include "menus/main_menu_ui.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "support/world.h"

namespace pitlane {
namespace {

// The developer id has a space, an ampersand and a hash, which would break a query string unless
// they are percent-encoded.
Settings store_settings() {
  Settings s;
  s.set("store.host", "https://play.example.com/");
  s.set("store.developer_id", "Fun & Games Ltd. #1");
  s.set("store.app_id", "com.pitlane.game");
  return s;
}

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() : world(store_settings()) {}

  void SetUp() override {
    world.scene(scenes::kMainMenu, [](Runtime& rt) {
      GameObject& overlay = rt.create_object("TemporaryLoading");
      auto& menu = rt.create_object("MainMenu").add_component<MainMenuUI>();
      menu.TemporaryLoading = overlay;
      menu.BtnClickClip = AudioClip::tone("click", 880.0f, 0.2f);
    });
    world.scene(scenes::kCarShop, [](Runtime& rt) { rt.create_object("Shop"); });
  }

  void open_menu() {
    world.load(scenes::kMainMenu);
    world.frame();
  }
  MainMenuUI& menu() { return *world->find("MainMenu")->get_component<MainMenuUI>(); }

  testing::World world;
};

TEST_F(MainMenuTest, EveryLoadCountsAVisitAndEveryEighthLogsRateUs) {
  // Fresh install: the counter starts at 1, so the first load stores 2 and the 7th stores 8.
  for (int load = 1; load <= 9; ++load) {
    // The log keeps growing across loads, so each search starts at the size it had before this
    // one.
    const std::size_t before = world.log().size();
    open_menu();
    const int expected = load + 1;
    EXPECT_EQ(Preferences::Instance().RateUs(), expected);
    const std::size_t at = world.log().find(std::to_string(expected), before);
    ASSERT_NE(at, Log::npos) << "load " << load;
    const bool rate_us = world.log().find("in rateus", before) != Log::npos;
    EXPECT_EQ(rate_us, expected % 8 == 0) << "load " << load;
    if (rate_us) {
      EXPECT_EQ(world.log().entries().at(at + 1).text, "in rateus");
    }
  }
  // Nine loads store 2 to 10, and 8 is the only multiple of 8 among them.
  EXPECT_EQ(world.log().count("in rateus"), 1u);
}

TEST_F(MainMenuTest, VisitCounterIsSavedAtOnce) {
  open_menu();
  open_menu();
  world.crash_and_restart();
  EXPECT_EQ(Preferences::Instance().RateUs(), 3);
}

// Adding 1 to INT32_MAX as a signed int is undefined in C++, so the counter has to reach INT32_MIN
// by a defined route.
TEST_F(MainMenuTest, CounterWrapsInsteadOfOverflowing) {
  Preferences::Instance().RateUs(INT32_MAX);
  open_menu();
  EXPECT_EQ(Preferences::Instance().RateUs(), INT32_MIN);
  EXPECT_TRUE(world.log().contains(std::to_string(INT32_MIN)));
  EXPECT_TRUE(world.log().contains("in rateus"));  // INT32_MIN's three lowest bits are 0
}

TEST_F(MainMenuTest, WithoutConsentNoSplashAdvertAndTheBannerStaysHidden) {
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  // The banner is shown first so that its absence afterwards proves the menu hid it.
  ads.show_banner(BannerPosition::Bottom, BannerType::Standard);
  ASSERT_TRUE(ads.banner_visible());
  open_menu();
  world.run_frames(3);
  EXPECT_FALSE(ads.banner_visible());
  EXPECT_EQ(SplashAds::instance().splash_request_count(), 0);
}

TEST_F(MainMenuTest, WithConsentTheSplashAdvertAndATopBanner) {
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  ads.set_user_consent(false);  // a refusal is still a recorded choice
  open_menu();
  EXPECT_EQ(SplashAds::instance().splash_request_count(), 1);
  EXPECT_TRUE(ads.banner_visible());
  EXPECT_EQ(ads.banner_position(), BannerPosition::Top);
  EXPECT_EQ(ads.banner_type(), BannerType::Standard);
}

TEST_F(MainMenuTest, ArrivingPausedAndStoppedTheMenuRunsWithTimeAndSound) {
  world->set_time_scale(0.0f);
  world->set_audio_paused(true);
  open_menu();
  EXPECT_EQ(world->time_scale(), 1.0f);
  EXPECT_FALSE(world->audio_paused());
  // find_any still finds the overlay although it is switched off by now.
  EXPECT_FALSE(world->find_any("TemporaryLoading")->active_self());
}

TEST_F(MainMenuTest, ClickSoundRestartsOnEveryPress) {
  open_menu();
  ASSERT_TRUE(menu().srcBtnClick);
  EXPECT_EQ(menu().srcBtnClick->game_object().name(), "MainMenu");
  menu().PlaySound();
  // The tone lasts 0.2 s, so the second press falls in the middle of it. A restart puts the
  // position back below 0.05; a clip left running would have reached it.
  world.run_seconds(0.05);
  menu().PlaySound();
  AudioSource& src = *menu().srcBtnClick;
  EXPECT_EQ(src.clip, menu().BtnClickClip);
  EXPECT_EQ(src.play_count(), 2);
  EXPECT_TRUE(src.is_playing());
  EXPECT_LT(src.play_position(), 0.05f);
}

TEST_F(MainMenuTest, StoreLinksCarryTheEncodedIds) {
  open_menu();
  menu().btn_More_Fun();
  menu().btn_rate_Now();
  const auto& urls = world->app().opened_urls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], "https://play.example.com/store/apps/developer?id=Fun%20%26%20Games%20Ltd.%20%231");
  EXPECT_EQ(urls[1], "https://play.example.com/store/apps/details?id=com.pitlane.game");
}

TEST_F(MainMenuTest, PlayOpensTheShopAndRemoveAdsChangesNothing) {
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  ads.set_user_consent(true);
  open_menu();
  menu().btn_RemoveAds();
  world.frame();
  EXPECT_TRUE(ads.banner_visible());
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
  menu().btn_Play();
  // The scene change asked for by the press is checked after a frame has run, which gives it time
  // to take effect.
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), scenes::kCarShop);
}

}  // namespace
}  // namespace pitlane
