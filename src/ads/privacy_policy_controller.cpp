#include "ads/privacy_policy_controller.h"

#include "platform/ads/ads_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "state/keys.h"

namespace pitlane {

std::string PrivacyPolicyController::PrivacyPolicyLink() const {
  std::string host = runtime().app().settings().get("policy.host");
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + kPolicyPath;
}

void PrivacyPolicyController::start() {
  // Only exactly 1 means the player agreed; anything else shows the panel again.
  if (runtime().store().get_int(keys::kPolicyAgreed, 0) == 1) game_object().set_active(false);
}

void PrivacyPolicyController::OnClickContinueButton() {
  // Written, not saved: it becomes durable with the store's next save or at exit.
  runtime().store().set_int(keys::kPolicyAgreed, 1);
  runtime().module<AdsManager>().set_user_consent(true);
  game_object().set_active(false);
}

void PrivacyPolicyController::OnClickQuitButton() { runtime().app().quit(); }

void PrivacyPolicyController::OnClickPrivayButton() {
  // open_url refuses anything but http(s), so a bad host setting opens nothing.
  (void)runtime().app().open_url(PrivacyPolicyLink());
}

}  // namespace pitlane
