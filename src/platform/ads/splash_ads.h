#pragma once
// SplashAds: the second advert SDK, which shows a full-screen splash advert ("AdSplash", close
// button "AdSplashClose") that closes itself after kSplashSeconds of unscaled time. It needs no
// initialize of its own and, like the mediation package, never looks at consent: the caller
// decides. ads.fill applies to it too (0 turns every advert off).

#include <cstdint>

#include "platform/engine/random.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Runtime;
class GameObject;

class SplashAds {
 public:
  explicit SplashAds(Runtime& runtime);
  SplashAds(const SplashAds&) = delete;
  SplashAds& operator=(const SplashAds&) = delete;
  ~SplashAds();

  // For code with no runtime at hand; components use runtime().module<SplashAds>().
  static SplashAds& instance();

  // Shows the splash advert with the default configuration, unless one is already up or the
  // fill draw finds none.
  void show_splash();
  [[nodiscard]] bool splash_showing() const;
  void close_splash();

  [[nodiscard]] int splash_request_count() const { return requests_; }
  [[nodiscard]] int splash_shown_count() const { return shown_; }

  static constexpr float kSplashSeconds = 3.0f;

 private:
  void tick(float unscaled_dt);

  Runtime* runtime_;
  std::uint64_t hook_ = 0;
  Random random_;
  Ref<GameObject> splash_;
  float elapsed_ = 0;
  int requests_ = 0;
  int shown_ = 0;
};

}  // namespace pitlane
