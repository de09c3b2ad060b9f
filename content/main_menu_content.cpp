// "MainMenu": title, play button with its shine sweep, store links, the coin counter, the
// steering settings panel, the advert control panel behind a settings button, the privacy
// notice, the promotion presenters, and the music player that lives for the whole process.

#include <typeindex>
#include <typeinfo>

#include "ads/ad_manager_testing.h"
#include "ads/privacy_policy_controller.h"
#include "content/art.h"
#include "content/coin_sparkle.h"
#include "content/promo_content.h"
#include "content/scene_builders.h"
#include "content/sound_toggle.h"
#include "content/ui_kit.h"
#include "flow/dont_destroy_on_load.h"
#include "menus/bindings.h"
#include "menus/main_menu_ui.h"
#include "menus/settingnew.h"
#include "menus/shiny.h"
#include "menus/showcoins.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/vehicle_controller_settings.h"

namespace pitlane::content {

namespace {

// Every menu button plays the click sound before it does its own work.
void with_click(Button& b, MainMenuUI& menu) { bind(b, menu, "PlaySound", &MainMenuUI::PlaySound); }

void music_player(Runtime& rt) {
  GameObject& music = rt.create_object("MusicPlayer");
  auto& source = music.add_component<AudioSource>();
  source.clip = art::music_loop();
  source.loop = true;
  source.play_on_awake = true;
  source.volume = 0.4f;
  music.add_component<DontDestroyOnLoad>();
}

void steering_panel(Transform& canvas, Runtime& rt, MainMenuUI& menu) {
  GameObject& panel = make_window(canvas, "panel", Place::centre({640, 380}), "Steering");
  auto& settings = rt.create_object("settingnew").add_component<settingnew>();
  settings.panel = panel;
  settings.controllerSettings = &rt.module<VehicleControllerSettings>();
  Button& wheel = make_button(panel.transform(), "steeringwheel", "Steering wheel", Place::centre({360, 70}, {0, 20}));
  with_click(wheel, menu);
  bind(wheel, settings, "steeringwheel", &settingnew::steeringwheel);
  Button& close =
      make_button(panel.transform(), "closepanel", "Close", Place::centre({200, 60}, {0, -110}), palette::kButtonDark);
  with_click(close, menu);
  bind(close, settings, "closepanel", &settingnew::closepanel);
  panel.set_active(false);

  Button& open = make_button(canvas, "SteeringButton", "Steering", Place::at({1, 1}, {200, 60}, {-120, -50}),
                             palette::kButtonDark, 26);
  with_click(open, menu);
  bind(open, settings, "steering", &settingnew::steering);
}

void advert_panel(Transform& canvas, MainMenuUI& menu) {
  GameObject& panel = make_window(canvas, "adManagerTesting", Place::centre({700, 520}, {0, -40}), "Adverts");
  Text& output = make_label(panel.transform(), "OutPut", "", Place::at({0.5f, 0}, {640, 50}, {0, 110}), 26);
  // On the panel itself: the control panel comes to life (and asks for its splash advert) when
  // the player opens it, not behind the privacy notice on every menu load.
  auto& control = panel.add_component<adManagerTesting>();
  control.OutPut = output;
  struct Row {
    const char* name;
    const char* caption;
    void (adManagerTesting::*op)();
  };
  const Row rows[] = {
      {"setConsent", "Give consent", &adManagerTesting::setConsent},
      {"showBannerAd", "Banner", &adManagerTesting::showBannerAd},
      {"showInterstitialAd", "Interstitial", &adManagerTesting::showInterstitialAd},
      {"showRewardedAd", "Rewarded video", &adManagerTesting::showRewardedAd},
  };
  float y = 130;
  for (const Row& row : rows) {
    Button& b = make_button(panel.transform(), row.name, row.caption, Place::centre({360, 56}, {0, y}));
    with_click(b, menu);
    bind(b, control, row.name, row.op);
    y -= 70;
  }
  Button& close = make_button(panel.transform(), "CloseAdsPanel", "Close", Place::at({0.5f, 0}, {200, 56}, {0, 45}),
                              palette::kButtonDark);
  close.on_click(
      "SetActive(false)",
      [p = Ref<GameObject>(panel)] {
        if (p) p->set_active(false);
      },
      std::type_index(typeid(GameObject)));
  panel.set_active(false);

  Button& open = make_button(canvas, "AdsSettingsButton", "Ads", Place::at({1, 1}, {200, 60}, {-120, -125}),
                             palette::kButtonDark, 26);
  with_click(open, menu);
  open.on_click(
      "SetActive(true)",
      [p = Ref<GameObject>(panel)] {
        if (p) p->set_active(true);
      },
      std::type_index(typeid(GameObject)));
}

void privacy_notice(Runtime& rt) {
  // Above everything else of the menu: it must be answered before the menu is used.
  GameObject& canvas = make_canvas(rt, "PrivacyCanvas", 50);
  GameObject& panel =
      make_panel(canvas.transform(), "PrivacyPolicyController", Place::fill(), Color{0.02f, 0.03f, 0.06f, 0.96f});
  auto& policy = panel.add_component<PrivacyPolicyController>();
  make_label(panel.transform(), "Title", "Your privacy", Place::centre({900, 70}, {0, 200}), 48, palette::kAccent);
  make_label(panel.transform(), "Body",
             "Pitlane shows adverts. Continue to accept the privacy policy and let adverts be shown.",
             Place::centre({1000, 120}, {0, 80}), 28);
  bind(make_button(panel.transform(), "ContinueButton", "Continue", Place::centre({300, 70}, {0, -60})), policy,
       "OnClickContinueButton", &PrivacyPolicyController::OnClickContinueButton);
  bind(make_button(panel.transform(), "PrivacyButton", "Privacy policy", Place::centre({300, 60}, {-170, -160}),
                   palette::kButtonDark, 26),
       policy, "OnClickPrivayButton", &PrivacyPolicyController::OnClickPrivayButton);
  bind(make_button(panel.transform(), "QuitButton", "Quit", Place::centre({300, 60}, {170, -160}), palette::kButtonDark,
                   26),
       policy, "OnClickQuitButton", &PrivacyPolicyController::OnClickQuitButton);
}

}  // namespace

void build_main_menu(Runtime& rt) {
  music_player(rt);

  GameObject& canvas = make_canvas(rt, "MainMenuCanvas");
  Transform& root = canvas.transform();
  make_panel(root, "Background", Place::fill(), Color{0.07f, 0.1f, 0.18f, 1});
  make_label(root, "Title", "PITLANE", Place::at({0.5f, 1}, {800, 120}, {0, -150}), 110, palette::kAccent);

  GameObject& menu_object = rt.create_object("MainMenuUI");
  auto& menu = menu_object.add_component<MainMenuUI>();
  menu.BtnClickClip = art::click_sound();

  Button& play = make_button(root, "btn_Play", "PLAY", Place::centre({360, 110}, {0, 10}), palette::kButton, 56);
  with_click(play, menu);
  bind(play, menu, "btn_Play", &MainMenuUI::btn_Play);
  // The shine sweeps across the play button: the sweep moves its local x between -offset and
  // offset, on top of its place at the button's centre.
  Image& shine = make_image(play.transform(), "Shine", art::solid({1, 1, 1, 0.3f}), Place::centre({40, 110}));
  shine.raycast_target = false;
  auto& sweep = rt.create_object("shiny").add_component<shiny>();
  sweep.shine = shine.game_object();
  sweep.offset = 160;
  sweep.speed = 0.6f;
  sweep.mindelay = 1.0f;
  sweep.maxdelay = 3.0f;

  struct Link {
    const char* name;
    const char* caption;
    void (MainMenuUI::*op)();
    float x;
  };
  const Link links[] = {
      {"btn_More_Fun", "More games", &MainMenuUI::btn_More_Fun, -330},
      {"btn_rate_Now", "Rate us", &MainMenuUI::btn_rate_Now, 0},
      {"btn_RemoveAds", "Remove ads", &MainMenuUI::btn_RemoveAds, 330},
  };
  for (const Link& l : links) {
    Button& b = make_button(root, l.name, l.caption, Place::centre({280, 70}, {l.x, -130}), palette::kButtonDark);
    with_click(b, menu);
    bind(b, menu, l.name, l.op);
  }

  // The top middle of every menu is the banner's strip: the corners hold the counter and the
  // small buttons, and nothing is laid out under the strip.
  // The coin counter: an icon and the label that shows the balance every frame.
  make_image(root, "CoinIcon", art::coin(), Place::at({0, 1}, {56, 56}, {60, -50}))
      .game_object()
      .add_component<CoinSparkle>()
      .seed = 11;
  Text& coins = make_label(root, "showcoins", "0", Place::at({0, 1}, {220, 56}, {200, -50}), 36, palette::kAccent,
                           TextAnchor::MiddleLeft);
  coins.game_object().add_component<showcoins>();

  steering_panel(root, rt, menu);
  Button& sound = make_button(root, "SoundButton", "Sound: on", Place::at({0, 1}, {200, 60}, {120, -200}),
                              palette::kButtonDark, 26);
  with_click(sound, menu);
  auto& toggle = sound.game_object().add_component<SoundToggle>();
  toggle.label = sound.game_object().get_component_in_children<Text>();
  bind(sound, toggle, "Toggle", &SoundToggle::Toggle);
  advert_panel(root, menu);
  build_main_menu_promotions(rt, root);

  GameObject& loading = make_panel(root, "TemporaryLoading", Place::fill(), Color{0, 0, 0, 0.85f});
  make_label(loading.transform(), "Text", "Loading...", Place::centre({400, 80}), 44);
  menu.TemporaryLoading = loading;

  privacy_notice(rt);
}

}  // namespace pitlane::content
