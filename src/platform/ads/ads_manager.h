#pragma once
// AdsManager: the advert mediation package, one per runtime (runtime().module<AdsManager>()).
//
// Behind it sits a "house" network of our own: every advert is an overlay made of engine
// objects that the front end draws like any other canvas, and nothing leaves the machine.
//   "AdBanner"         a strip at the top or bottom; close button "AdBannerClose"
//   "AdInterstitial"   full screen; close button "AdInterstitialClose"
//   "AdRewardedVideo"  full screen with a countdown text; close button "AdRewardedVideoClose"
// The overlays survive scene loads (a banner shown in one menu stays up in the next).
//
// Contract the game relies on:
//  - Nothing is shown and no callback runs before initialize(); initialize() is idempotent.
//  - The show operations do not look at consent; the game asks user_consent_was_set() itself.
//  - show_rewarded_video calls its callback exactly once, when the video closes: completed is
//    true only when it ran to its end. When no video is ready, nothing is shown and the
//    callback is never called.
//  - Adverts count unscaled time: they run while the game's time scale is 0. A headless run
//    never blocks on one: an interstitial closes itself after ads.interstitial_seconds and a
//    rewarded video completes after ads.rewarded_seconds, unless closed earlier.
//
// Settings: ads.fill (0..1, chance that a request finds an advert; 1 = always, 0 = never),
// ads.interstitial_seconds, ads.rewarded_seconds, ads.debug (draw the ScreenWriter lines).
// Consent lives in the store under "UserConsent" (1 granted, 0 refused; missing = not set).

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/random.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Runtime;
class GameObject;

enum class BannerPosition { Top, Bottom };
enum class BannerType { Standard, Smart };

// The on-screen debug writer: lines written by the game about advert results. The newest
// kMaxLines are kept (tests read them; the front end draws them when debug mode is on).
class ScreenWriter {
 public:
  ScreenWriter() = default;
  explicit ScreenWriter(Runtime& runtime);

  // The current runtime's writer, for code with no runtime at hand (components use
  // runtime().module<ScreenWriter>()).
  static ScreenWriter& instance();
  // Writes `line` to the current runtime's writer.
  static void write(std::string line);

  void add(std::string line);
  void clear() { lines_.clear(); }
  [[nodiscard]] const std::deque<std::string>& lines() const { return lines_; }
  // The newest line, or empty.
  [[nodiscard]] std::string last_line() const { return lines_.empty() ? std::string{} : lines_.back(); }
  // Every line ever written, including those dropped from lines().
  [[nodiscard]] std::size_t total_written() const { return total_; }

  [[nodiscard]] bool debug_mode() const { return debug_; }
  void set_debug_mode(bool on) { debug_ = on; }

  static constexpr std::size_t kMaxLines = 64;

 private:
  std::deque<std::string> lines_;
  std::size_t total_ = 0;
  bool debug_ = false;
};

class AdsManager {
 public:
  using RewardedCallback = std::function<void(bool completed, std::string advertiser)>;

  explicit AdsManager(Runtime& runtime);
  AdsManager(const AdsManager&) = delete;
  AdsManager& operator=(const AdsManager&) = delete;
  ~AdsManager();

  // The current runtime's package, for code with no runtime at hand (components use
  // runtime().module<AdsManager>()).
  static AdsManager& instance();

  // Sets up the house network and loads the first interstitial and rewarded video. Later calls
  // do nothing.
  void initialize();
  [[nodiscard]] bool is_initialized() const { return initialized_; }

  // Records the player's choice under "UserConsent" (durable with the store's next save).
  void set_user_consent(bool granted);
  // Whether a choice (granted or refused) was ever recorded: the "UserConsent" key exists.
  [[nodiscard]] bool user_consent_was_set() const;
  // The recorded choice, or nullopt when none was recorded.
  [[nodiscard]] std::optional<bool> user_consent() const;

  // Shows the banner (or moves it to the new position and type when one is up). Needs
  // initialize() and a fill; otherwise nothing happens.
  void show_banner(BannerPosition position, BannerType type);
  void hide_banner();
  [[nodiscard]] bool banner_visible() const;
  [[nodiscard]] BannerPosition banner_position() const { return banner_position_; }
  [[nodiscard]] BannerType banner_type() const { return banner_type_; }

  // Shows an interstitial when one is loaded and no full-screen advert is up.
  void show_interstitial();
  [[nodiscard]] bool is_interstitial_available() const;
  [[nodiscard]] bool interstitial_showing() const;
  // Closes the interstitial now (its close button does the same).
  void close_interstitial();

  // Shows a rewarded video when one is loaded and no full-screen advert is up; `on_closed`
  // runs once when it closes. The callback may run after the scene that asked is gone:
  // capture Refs, not raw pointers.
  void show_rewarded_video(RewardedCallback on_closed);
  [[nodiscard]] bool is_rewarded_video_available() const;
  [[nodiscard]] bool rewarded_video_showing() const;
  // Seconds (unscaled) left until the showing video completes; 0 when none is showing.
  [[nodiscard]] float rewarded_seconds_left() const;
  // Closes the showing video before its end: its callback gets completed = false.
  void close_rewarded_video();

  // How many adverts of each kind were put on screen (requests that showed nothing not counted).
  [[nodiscard]] int banner_shown_count() const { return banners_shown_; }
  [[nodiscard]] int interstitial_shown_count() const { return interstitials_shown_; }
  [[nodiscard]] int rewarded_shown_count() const { return rewarded_shown_; }

  // The name the house network reports to rewarded callbacks.
  static constexpr const char* kAdvertiser = "House";
  // Seconds (unscaled) before a failed load is tried again.
  static constexpr float kRetrySeconds = 5.0f;

  [[nodiscard]] ScreenWriter& screen_writer();

 private:
  struct FullScreen {
    Ref<GameObject> object;
    float elapsed = 0;
    float length = 0;
    bool open = false;
  };

  void tick(float unscaled_dt);
  bool draw_fill();
  void load_interstitial();
  void load_rewarded();
  void finish_interstitial();
  void finish_rewarded(bool completed);
  [[nodiscard]] bool full_screen_showing() const;
  void layout_banner();

  Runtime* runtime_;
  std::uint64_t hook_ = 0;
  Random random_;  // our own draws, so adverts never shift the game's random sequence
  bool initialized_ = false;

  Ref<GameObject> banner_;
  BannerPosition banner_position_ = BannerPosition::Bottom;
  BannerType banner_type_ = BannerType::Standard;

  bool interstitial_loaded_ = false;
  float interstitial_retry_ = 0;
  FullScreen interstitial_;

  bool rewarded_loaded_ = false;
  float rewarded_retry_ = 0;
  FullScreen rewarded_;
  RewardedCallback rewarded_callback_;

  int banners_shown_ = 0;
  int interstitials_shown_ = 0;
  int rewarded_shown_ = 0;
};

}  // namespace pitlane
