#pragma once
// The game's modules: every package and every static of the game, registered with a runtime in
// one fixed order. The application installs them right after making its runtime, the test
// fixture for every test runtime, so a test frame runs its hooks exactly as the game's does.
//
// Order, and where each one works in a frame (see the frame order in platform/engine/runtime.h):
//
//   packages
//    1. HttpClient                 begin-frame hook "http": finished downloads are handed to
//                                  the main thread first, so a routine waiting on one resumes
//                                  in this frame's scheduler phase
//    2. AdsManager                 begin-frame hook "ads": interstitial and rewarded-video timers
//    3. SplashAds                  begin-frame hook "splash ads": the splash advert's timer
//    4. PhysicsWorld               physics hook "physics": one step after the fixed_update calls
//                                  of each fixed step, then that step's trigger contacts
//    5. Tweens                     after-scheduler hook "tweens": moves by the frame's scaled time
//    6. UiSystem                   no hook: clicks arrive between frames
//    7. ScreenWriter               no hook: the ads package's on-screen debug lines
//    8. VehicleControllerSettings  the on-screen steering style; made on first use, when it
//                                  reads the style from the store, and from then on its
//                                  end-frame hook "vehicle settings" hands a changed style to
//                                  the store before the store commits the frame
//    9. DriveInput                 no hook: what the on-screen controls ask of the player's
//                                  car, written by the active control style
//   10. MinimapRecord              no hook: the live minimap
//   (audio keeps no state of its own: sources are components, the listener pause is the
//    runtime's, and the front end mixes what plays)
//
//   the game's statics (no hooks)
//   11. Preferences                made on first use, when it loads the store, as the game's
//                                  static value created on first use is
//   12. SelectedMode               the mode flags that cross into the gameplay scene
//   13. LevelSelectionInstance     LevelSelection.instance
//   14. GameManagerInstance        GameManager.instance
//   15. DontDestroyOnLoadStatics   the persistent-object guard's flag
//   16. PromoRotation              the promotion presenters' shared rotation counters
//
// The desktop front end adds its render hooks when it opens, after all of these.

namespace pitlane {
class Runtime;
}

namespace pitlane::content {

void install_modules(Runtime& runtime);

}  // namespace pitlane::content
