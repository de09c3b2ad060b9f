/*
 * Runs three kinds of house advert (banner, interstitial and rewarded video) as overlay objects,
 * and keeps a short log of debug lines. Loading is only a random draw against the ads.fill
 * setting; showing a full-screen advert uses up the loaded one, and closing it draws for the next.
 * A per-frame hook drives the rest: it ages open adverts, ends them when their time is up and
 * retries failed loads. Close buttons and timers meet in the same finish methods, whose open flag
 * lets each showing end only once.
 */
#include "platform/ads/ads_manager.h"

#include "platform/ads/ad_overlay.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pitlane {

namespace {

constexpr const char* kConsentKey = "UserConsent";
// A fixed seed starts the fill draws from the same state for each manager.
constexpr std::uint64_t kHouseSeed = 0xAD5AD5ULL;

// Adverts sit above every game canvas; the full-screen ones above the banner.
constexpr int kBannerOrder = 30000;
constexpr int kInterstitialOrder = 30100;
constexpr int kRewardedOrder = 30200;

constexpr float kBannerHeight = 90.0f;
constexpr float kStandardBannerWidth = 640.0f;

// A duration setting: a bad or negative value falls back to the default.
float seconds_setting(Runtime& runtime, std::string_view key, float fallback) {
  // NaN fails the first test and infinity the second, so both use the fallback. Zero is accepted:
  // an interstitial of that length closes on the next tick.
  const double v = runtime.app().settings().get_number(key, fallback);
  return v >= 0 && std::isfinite(v) ? static_cast<float>(v) : fallback;
}

void remove_overlay(Runtime& runtime, Ref<GameObject>& overlay) {
  if (GameObject* o = overlay.get()) {
    // Gone from view and from find() at once; the object itself goes at the end of the frame,
    // so a close button that removes its own overlay is still alive while its press finishes.
    o->set_active(false);
    // An object already waiting for destruction is not handed over a second time.
    if (!o->is_destroy_pending()) runtime.destroy(*o);
  }
  overlay.reset();
}

// Rounds up, so a running countdown shows 1 until its time is out: 9.2 gives 10 and 0.3 gives 1.
int whole_seconds(float seconds_left) { return static_cast<int>(std::ceil(seconds_left)); }

}  // namespace

// --- ScreenWriter ------------------------------------------------------------------------------

ScreenWriter::ScreenWriter(Runtime& runtime) : debug_(runtime.app().settings().get_bool("ads.debug", false)) {}

ScreenWriter& ScreenWriter::instance() { return Runtime::current().module<ScreenWriter>(); }

void ScreenWriter::write(std::string line) { instance().add(std::move(line)); }

void ScreenWriter::add(std::string line) {
  lines_.push_back(std::move(line));
  // Each call adds one line, so dropping one is enough to keep the limit.
  if (lines_.size() > kMaxLines) lines_.pop_front();
  ++total_;
}

// --- AdsManager -------------------------------------------------------------------------------

AdsManager::AdsManager(Runtime& runtime) : runtime_(&runtime), random_(kHouseSeed) {
  hook_ = runtime.add_hook(FramePhase::BeginFrame, "ads", [this](float dt) { tick(dt); });
}

// The hook's callback captures this object, so it must not outlive it.
AdsManager::~AdsManager() { runtime_->remove_hook(hook_); }

AdsManager& AdsManager::instance() { return Runtime::current().module<AdsManager>(); }

ScreenWriter& AdsManager::screen_writer() { return runtime_->module<ScreenWriter>(); }

void AdsManager::initialize() {
  // A repeated call must not draw again, as that could turn a loaded advert into a failed one.
  if (initialized_) return;
  initialized_ = true;
  runtime_->log().info("Ads: house network initialized");
  load_interstitial();
  load_rewarded();
}

void AdsManager::set_user_consent(bool granted) { runtime_->store().set_int(kConsentKey, granted ? 1 : 0); }

bool AdsManager::user_consent_was_set() const { return runtime_->store().has_key(kConsentKey); }

std::optional<bool> AdsManager::user_consent() const {
  if (!user_consent_was_set()) return std::nullopt;
  // Only 1 reads as granted; any other stored number reads as refused.
  return runtime_->store().get_int(kConsentKey, 0) == 1;
}

bool AdsManager::draw_fill() {
  double fill = runtime_->app().settings().get_number("ads.fill", 1.0);
  if (!(fill > 0)) return false;  // also NaN
  if (fill >= 1) return true;
  // With ads.fill at 0.25, a draw of 0.1 finds an advert and one of 0.4 does not.
  return random_.value() < static_cast<float>(fill);
}

void AdsManager::load_interstitial() {
  interstitial_loaded_ = draw_fill();
  // A miss starts the countdown that tick() runs down before drawing again.
  interstitial_retry_ = interstitial_loaded_ ? 0 : kRetrySeconds;
}

void AdsManager::load_rewarded() {
  rewarded_loaded_ = draw_fill();
  rewarded_retry_ = rewarded_loaded_ ? 0 : kRetrySeconds;
}

// Both availability checks use this, so an interstitial and a rewarded video are never opened over
// each other.
bool AdsManager::full_screen_showing() const { return interstitial_.open || rewarded_.open; }

// --- banner -----------------------------------------------------------------------------------

void AdsManager::show_banner(BannerPosition position, BannerType type) {
  if (!initialized_) return;
  // Stored before the fill draw, so the getters report the latest request even when it puts
  // nothing on screen.
  banner_position_ = position;
  banner_type_ = type;
  // A banner already up is only laid out again: no new draw, and the shown count stays as it is.
  if (banner_visible()) {
    layout_banner();
    return;
  }
  if (!draw_fill()) return;
  remove_overlay(*runtime_, banner_);  // an inactive leftover
  GameObject& root = make_ad_overlay(*runtime_, "AdBanner", kBannerOrder);
  // The strip has to be the root's first child, because layout_banner() takes child 0.
  GameObject& strip = runtime_->create_object("AdBannerStrip", &root.transform());
  strip.add_component<RectTransform>();
  strip.add_component<Image>().color = Color{0.95f, 0.75f, 0.1f, 1};
  auto& text = strip.add_component<Text>();
  text.text = "Pitlane house advert";
  add_ad_close_button(*runtime_, strip, "AdBannerClose", [this] { hide_banner(); });
  banner_ = root;
  layout_banner();
  ++banners_shown_;
}

void AdsManager::layout_banner() {
  GameObject* root = banner_.get();
  if (root == nullptr || root->transform().child_count() == 0) return;
  auto* rect = root->transform().child(0).game_object().get_component<RectTransform>();
  if (rect == nullptr) return;
  // Anchors and pivot share this y, so the strip stays inside its edge: at 1 it extends down from
  // the top, at 0 up from the bottom.
  const float y = banner_position_ == BannerPosition::Top ? 1.0f : 0.0f;
  if (banner_type_ == BannerType::Smart) {
    // A smart banner spans the screen's width.
    rect->anchor_min = {0, y};
    rect->anchor_max = {1, y};
    rect->size = {0, kBannerHeight};
  } else {
    rect->anchor_min = rect->anchor_max = {0.5f, y};
    rect->size = {kStandardBannerWidth, kBannerHeight};
  }
  rect->pivot = {0.5f, y};
  rect->offset = {0, 0};
}

void AdsManager::hide_banner() { remove_overlay(*runtime_, banner_); }

bool AdsManager::banner_visible() const {
  const GameObject* o = banner_.get();
  // Covers a banner hidden or destroyed from elsewhere while the reference is still held.
  return o != nullptr && o->active_in_hierarchy() && !o->is_destroy_pending();
}

// --- interstitial -----------------------------------------------------------------------------

bool AdsManager::is_interstitial_available() const {
  return initialized_ && interstitial_loaded_ && !full_screen_showing();
}

void AdsManager::show_interstitial() {
  if (!is_interstitial_available()) return;
  GameObject& root = make_full_screen_ad(*runtime_, "AdInterstitial", kInterstitialOrder, Color{0.05f, 0.1f, 0.3f, 1},
                                         "Pitlane house advert");
  add_ad_close_button(*runtime_, root, "AdInterstitialClose", [this] { close_interstitial(); });
  // The loaded advert is used up here; finish_interstitial() draws for the next one.
  interstitial_loaded_ = false;
  interstitial_ = FullScreen{Ref<GameObject>(root), 0, seconds_setting(*runtime_, "ads.interstitial_seconds", 5), true};
  ++interstitials_shown_;
}

bool AdsManager::interstitial_showing() const { return interstitial_.open; }

void AdsManager::close_interstitial() { finish_interstitial(); }

void AdsManager::finish_interstitial() {
  if (!interstitial_.open) return;
  // Cleared before anything else, so a close press and the timer cannot both finish the same
  // showing.
  interstitial_.open = false;
  remove_overlay(*runtime_, interstitial_.object);
  load_interstitial();
}

// --- rewarded video ---------------------------------------------------------------------------

bool AdsManager::is_rewarded_video_available() const {
  return initialized_ && rewarded_loaded_ && !full_screen_showing();
}

void AdsManager::show_rewarded_video(RewardedCallback on_closed) {
  // No video ready: nothing shown, and the callback is dropped unseen.
  if (!is_rewarded_video_available()) return;
  const float length = seconds_setting(*runtime_, "ads.rewarded_seconds", 10);
  GameObject& root = make_full_screen_ad(*runtime_, "AdRewardedVideo", kRewardedOrder, Color{0.1f, 0.3f, 0.1f, 1},
                                         "Pitlane house video");
  // tick() looks this child up by name, so both strings must stay the same.
  GameObject& countdown = runtime_->create_object("AdRewardedVideoCountdown", &root.transform());
  auto& rect = countdown.add_component<RectTransform>();
  rect.anchor_min = rect.anchor_max = {0, 1};
  rect.pivot = {0, 1};
  rect.size = {120, 72};
  rect.offset = {12, -12};
  auto& count_text = countdown.add_component<Text>();
  // tick() rewrites the label only when the whole second changes, so the first number has to be
  // set here.
  count_text.text = std::to_string(whole_seconds(length));
  count_text.color = Color::white();
  add_ad_close_button(*runtime_, root, "AdRewardedVideoClose", [this] { close_rewarded_video(); });
  rewarded_loaded_ = false;
  rewarded_ = FullScreen{Ref<GameObject>(root), 0, length, true};
  rewarded_callback_ = std::move(on_closed);
  ++rewarded_shown_;
}

bool AdsManager::rewarded_video_showing() const { return rewarded_.open; }

float AdsManager::rewarded_seconds_left() const {
  if (!rewarded_.open) return 0;
  const float left = rewarded_.length - rewarded_.elapsed;
  return left > 0 ? left : 0;
}

void AdsManager::close_rewarded_video() { finish_rewarded(false); }

void AdsManager::finish_rewarded(bool completed) {
  if (!rewarded_.open) return;
  // Settle every state before the callback runs: it may ask for the next video at once.
  rewarded_.open = false;
  // Emptying the member keeps the running callback alive in this local, even if it shows another
  // video and so stores a new callback in the member.
  RewardedCallback callback = std::exchange(rewarded_callback_, nullptr);
  remove_overlay(*runtime_, rewarded_.object);
  load_rewarded();
  // The flag is true only when the timer ran out; the close button and a lost overlay both pass
  // false.
  if (callback) callback(completed, kAdvertiser);
}

// --- per frame --------------------------------------------------------------------------------

void AdsManager::tick(float unscaled_dt) {
  if (interstitial_.open) {
    // An overlay removed by someone else counts as closed.
    interstitial_.elapsed += unscaled_dt;
    if (!interstitial_.object || interstitial_.elapsed >= interstitial_.length) finish_interstitial();
  }
  if (rewarded_.open) {
    // With its overlay gone the video cannot have been seen to the end, so it counts as not
    // completed.
    if (!rewarded_.object) {
      finish_rewarded(false);
    } else {
      // Taken before the time advances, to compare with the value after: going from 9.1 to 8.95
      // seconds left turns 10 into 9 and rewrites the label.
      const int before = whole_seconds(rewarded_seconds_left());
      rewarded_.elapsed += unscaled_dt;
      if (rewarded_.elapsed >= rewarded_.length) {
        finish_rewarded(true);
      } else if (const int now = whole_seconds(rewarded_seconds_left()); now != before) {
        // The label changes once a second; the frames between build no strings.
        if (Transform* t = rewarded_.object->transform().find("AdRewardedVideoCountdown")) {
          if (auto* text = t->game_object().get_component<Text>()) text->text = std::to_string(now);
        }
      }
    }
  }
  // Both loaded flags and retry times start out empty, so without this check the first frame would
  // load adverts before initialize().
  if (!initialized_) return;
  // No retry runs while an advert of this kind is open, since its flag is cleared on showing and
  // closing it loads the next.
  if (!interstitial_loaded_ && !interstitial_.open) {
    interstitial_retry_ -= unscaled_dt;
    if (interstitial_retry_ <= 0) load_interstitial();
  }
  if (!rewarded_loaded_ && !rewarded_.open) {
    rewarded_retry_ -= unscaled_dt;
    if (rewarded_retry_ <= 0) load_rewarded();
  }
}

}  // namespace pitlane
