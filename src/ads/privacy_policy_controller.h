#pragma once
// PrivacyPolicyController: the privacy-policy panel, shown at every load of its scene until the
// player has pressed continue once. Continue records "PolicyAgreed" = 1 and grants advert
// consent; the panel can also open the policy page or quit the game.

#include <string>

#include "platform/engine/component.h"

namespace pitlane {

class PrivacyPolicyController : public Component {
 public:
  // The policy page: the build's policy.host setting + "/PrivacyPolicy.html".
  [[nodiscard]] std::string PrivacyPolicyLink() const;

  void start() override;

  void OnClickContinueButton();
  void OnClickQuitButton();
  // (Spelled as the scene's buttons are bound.)
  void OnClickPrivayButton();

  static constexpr const char* kPolicyPath = "/PrivacyPolicy.html";
};

}  // namespace pitlane
