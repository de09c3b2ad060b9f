#pragma once
// MainMenuUI: the main menu's load sequence and its buttons. It runs its load sequence every
// time "MainMenu" loads (from the splash, the car shop's back button or the gameplay menu
// button), and every load counts as one menu visit (Preferences::RateUs).
//
// Load sequence, in this order: hide the banner; only if the player's advert-consent choice is
// recorded, the splash advert and then a standard banner at the top; an audio source for the
// click sound; TemporaryLoading hidden; the global audio pause cleared and time scale 1; the
// visit counter raised, saved and logged ("in rateus" on every multiple of 8).

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace pitlane {

class AudioClip;
class AudioSource;
class GameObject;

class MainMenuUI : public Component {
 public:
  // --- set by the scene -------------------------------------------------------------------
  std::shared_ptr<AudioClip> BtnClickClip;
  // A loading overlay, hidden when the menu loads and never shown again here.
  Ref<GameObject> TemporaryLoading;

  // Added to this object when the menu loads; plays the click sound.
  Ref<AudioSource> srcBtnClick;

  void start() override;

  // --- button operations --------------------------------------------------------------------
  void btn_Play();         // to the car shop, at once
  void btn_More_Fun();     // the maker's developer page in the app store
  void btn_rate_Now();     // this game's page in the app store
  void btn_RemoveAds() {}  // kept for the button; removing adverts is not offered
  void PlaySound();        // the click sound, restarted when it is playing
};

}  // namespace pitlane
