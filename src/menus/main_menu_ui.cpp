#include "menus/main_menu_ui.h"

#include <cstdint>
#include <string>

#include "menus/store_links.h"
#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"

namespace pitlane {

void MainMenuUI::start() {
  Runtime& rt = runtime();
  AdsManager& ads = runtime().module<AdsManager>();
  ads.hide_banner();
  if (ads.user_consent_was_set()) {
    runtime().module<SplashAds>().show_splash();
    ads.show_banner(BannerPosition::Top, BannerType::Standard);
  }
  srcBtnClick = game_object().add_component<AudioSource>();
  if (TemporaryLoading) TemporaryLoading->set_active(false);
  // The gameplay menu button can leave the game paused and silent.
  rt.set_audio_paused(false);
  rt.set_time_scale(1.0f);

  Preferences& prefs = runtime().module<Preferences>();
  // Wraps like the stored 32-bit counter it is, instead of overflowing.
  const auto visits = static_cast<std::int32_t>(static_cast<std::uint32_t>(prefs.RateUs()) + 1u);
  prefs.RateUs(visits);  // saves the whole record
  rt.log().info(std::to_string(visits));
  if ((visits & 7) == 0) rt.log().info("in rateus");
}

void MainMenuUI::btn_Play() { runtime().load_scene(scenes::kCarShop); }

void MainMenuUI::btn_More_Fun() { (void)runtime().app().open_url(developer_page_url(runtime().app().settings())); }

void MainMenuUI::btn_rate_Now() { (void)runtime().app().open_url(game_page_url(runtime().app().settings())); }

void MainMenuUI::PlaySound() {
  if (!srcBtnClick) return;  // pressed before the menu's first frame
  srcBtnClick->clip = BtnClickClip;
  srcBtnClick->play();
}

}  // namespace pitlane
