#include "platform/ads/splash_ads.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pitlane {

namespace {
constexpr int kSplashOrder = 30300;  // above every other advert
constexpr std::uint64_t kSplashSeed = 0x5A1A5ULL;
}  // namespace

SplashAds::SplashAds(Runtime& runtime) : runtime_(&runtime), random_(kSplashSeed) {
  hook_ = runtime.add_hook(FramePhase::BeginFrame, [this](float dt) { tick(dt); });
}

SplashAds::~SplashAds() { runtime_->remove_hook(hook_); }

SplashAds& SplashAds::instance() { return Runtime::current().service<SplashAds>(); }

void SplashAds::show_splash() {
  ++requests_;
  if (splash_showing()) return;
  const double fill = runtime_->app().settings().get_number("ads.fill", 1.0);
  if (!(fill > 0)) return;
  if (fill < 1 && !(random_.value() < static_cast<float>(fill))) return;

  GameObject& root = runtime_->create_object("AdSplash");
  runtime_->dont_destroy_on_load(root);
  root.add_component<Canvas>().sorting_order = kSplashOrder;
  root.add_component<RectTransform>().stretch_to_parent();
  root.add_component<Image>().color = Color{0.3f, 0.05f, 0.05f, 1};
  auto& text = root.add_component<Text>();
  text.text = "Pitlane splash advert";
  text.color = Color::white();
  text.font_size = 48;

  GameObject& close = runtime_->create_object("AdSplashClose", &root.transform());
  auto& rect = close.add_component<RectTransform>();
  rect.anchor_min = rect.anchor_max = {1, 1};
  rect.pivot = {1, 1};
  rect.size = {72, 72};
  rect.offset = {-12, -12};
  close.add_component<Image>().color = Color{0.1f, 0.1f, 0.1f, 0.85f};
  auto& label = close.add_component<Text>();
  label.text = "X";
  label.color = Color::white();
  close.add_component<Button>().on_click("AdSplashClose()", [this] { close_splash(); });

  splash_ = root;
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
