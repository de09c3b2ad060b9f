/*
 * Shows one full-screen splash advert at a time and removes it after a fixed time. A request
 * passes the already-showing check and then the fill draw before the overlay is built; the
 * per-frame hook and the close button both end in close_splash(). Its random draws and timer are
 * its own.
 */
#include "platform/ads/splash_ads.h"

#include "platform/ads/ad_overlay.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane {

namespace {
constexpr int kSplashOrder = 30300;  // above every other advert
constexpr std::uint64_t kSplashSeed = 0x5A1A5ULL;
}  // namespace

SplashAds::SplashAds(Runtime& runtime) : runtime_(&runtime), random_(kSplashSeed) {
  hook_ = runtime.add_hook(FramePhase::BeginFrame, "splash ads", [this](float dt) { tick(dt); });
}

SplashAds::~SplashAds() { runtime_->remove_hook(hook_); }

SplashAds& SplashAds::instance() { return Runtime::current().module<SplashAds>(); }

void SplashAds::show_splash() {
  // Counted before any check, so requests that show nothing are included.
  ++requests_;
  if (splash_showing()) return;
  const double fill = runtime_->app().settings().get_number("ads.fill", 1.0);
  // Written as a negation so that NaN is turned away too.
  if (!(fill > 0)) return;
  if (fill < 1 && !(random_.value() < static_cast<float>(fill))) return;

  GameObject& root =
      make_full_screen_ad(*runtime_, "AdSplash", kSplashOrder, Color{0.3f, 0.05f, 0.05f, 1}, "Pitlane splash advert");
  add_ad_close_button(*runtime_, root, "AdSplashClose", [this] { close_splash(); });

  splash_ = root;
  // Without this reset a new splash would inherit the last one's time and could close on its first
  // tick.
  elapsed_ = 0;
  ++shown_;
}

bool SplashAds::splash_showing() const {
  const GameObject* o = splash_.get();
  return o != nullptr && o->active_in_hierarchy() && !o->is_destroy_pending();
}

void SplashAds::close_splash() {
  if (GameObject* o = splash_.get()) {
    o->set_active(false);
    if (!o->is_destroy_pending()) runtime_->destroy(*o);
  }
  splash_.reset();
}

void SplashAds::tick(float unscaled_dt) {
  if (!splash_) return;
  elapsed_ += unscaled_dt;
  if (elapsed_ >= kSplashSeconds) close_splash();
}

}  // namespace pitlane
