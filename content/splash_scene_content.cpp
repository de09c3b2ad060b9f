// The splash scene: the first scene of the game. It shows the title for three seconds while
// the adverts are set up, then SplashScene opens the main menu.

#include "ads/initialize_ads.h"
#include "content/art.h"
#include "content/scene_builders.h"
#include "content/ui_kit.h"
#include "flow/splash_scene.h"
#include "platform/engine/runtime.h"

namespace pitlane::content {

void build_splash(Runtime& rt) {
  GameObject& canvas = make_canvas(rt, "SplashCanvas");
  make_panel(canvas.transform(), "Background", Place::fill(), Color{0.05f, 0.07f, 0.12f, 1});
  make_label(canvas.transform(), "Title", "PITLANE", Place::centre({900, 160}, {0, 60}), 120, palette::kAccent);
  make_label(canvas.transform(), "Subtitle", "buy a car, pick a level, drive", Place::centre({900, 60}, {0, -40}), 32);
  make_image(canvas.transform(), "Logo", art::star(), Place::centre({96, 96}, {0, -160}));

  rt.create_object("SplashScene").add_component<SplashScene>();
  rt.create_object("InitializeAds").add_component<InitializeAds>();
}

}  // namespace pitlane::content
