#pragma once
// The names every scene load in the game goes through, in a header of their own so that every
// game folder may include them without knowing flow/. Nothing changes scene except these loads
// (who loads what, and when):
//
//   "MainMenu"        SplashScene::lateStart, 3 s after the splash scene loads;
//                     CarSelection::btnBack, at once;
//                     the gameplay menu button (time scale 1, please-wait panel, 0.5 s wait).
//   "CarShop"         MainMenuUI::btn_Play, at once; LevelSelection::btn_back, at once.
//   "LevelSelection"  CarSelection::btnNext, at once, after the chosen-car keys are written.
//   "LoadingScene"    LevelSelection::LoadLoading, 1 s after a level button;
//                     the gameplay next and replay buttons, at once.
//   "GamePlay"        LoadingScene, in the physics step in which the bar reads exactly full.
//
// The splash scene is the first scene of the build; no code loads it by name.

namespace pitlane::scenes {

inline constexpr const char* kSplash = "Splash";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kCarShop = "CarShop";
inline constexpr const char* kLevelSelection = "LevelSelection";
inline constexpr const char* kLoadingScene = "LoadingScene";
inline constexpr const char* kGamePlay = "GamePlay";

}  // namespace pitlane::scenes
