#include "flow/loading_scene.h"

#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/ui/image.h"
#include "scenes/scene_names.h"

namespace pitlane {

void LoadingScene::start() {
  // The gameplay scene may have stopped time when the level ended; without this the bar,
  // which only moves in physics steps, would never fill.
  runtime().set_time_scale(1.0f);
  AdsManager& ads = runtime().module<AdsManager>();
  ads.hide_banner();
  ads.show_banner(BannerPosition::Top, BannerType::Standard);
  if (!loading) runtime().log().warning("LoadingScene: no loading bar is set; going on to the level at once");
}

// Design note: the float-exact bar.
//
// The bar is full when its fill amount reads exactly 1.0f, with no tolerance, and that only
// works because the image clamps what is written to it. From an empty bar the single-precision
// sum of 0.01f steps never hits 1.0f: after 100 steps it is 0.99999934f, just below, and the
// 101st sum is 1.0099994f, which the image stores as 1.0f. So the order matters: add, write
// back (clamping), read back, then compare. Comparing the unclamped sum would never succeed, and
// a tolerance would end the wait one step early. The arithmetic stays in float on purpose: the
// number of steps, and so the length of the wait at a given physics rate, depends on it.
void LoadingScene::fixed_update() {
  bool full = true;  // a scene without a bar must not leave the player stuck here
  if (loading) {
    loading->set_fill_amount(loading->fill_amount() + kStep);
    full = loading->fill_amount() == 1.0f;
  }
  if (full) {
    runtime().set_time_scale(1.0f);
    runtime().load_scene(scenes::kGamePlay);
    invoke(
        "LateStart", [this] { LateStart(); }, 1.0f);
  }
}

}  // namespace pitlane
