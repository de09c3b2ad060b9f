/*
 * Checks the consent panel from stored answer to button press. A scene with the panel and a child
 * button is loaded, one frame lets the panel decide whether to hide, and the tests then look at
 * visibility, the stored PolicyAgreed key, the ads service's consent and what the application was
 * asked to do. One table runs over stored values and another over policy hosts; the host cases
 * build a world of their own.
 */
#include "ads/privacy_policy_controller.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/ads/ads_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// A consent scene: the panel with a child, as content builds it.
class PrivacyPanel : public ::testing::Test {
 protected:
  explicit PrivacyPanel(Settings s = {}) : world(std::move(s)) { register_scenes(); }
  // Kept apart from the constructor because a restart needs the scenes registered again before the
  // next load.
  void register_scenes() {
    world.scene("Consent", [](Runtime& rt) {
      GameObject& panel = rt.create_object("PrivacyPanel");
      panel.add_component<PrivacyPolicyController>();
      rt.create_object("ContinueButton", &panel.transform());
    });
    world.scene("Elsewhere", [](Runtime& rt) { rt.create_object("Elsewhere"); });
  }
  // Loads the consent scene and runs its first frame (the panel decides in start).
  PrivacyPolicyController& load() {
    world.load("Consent");
    world.frame();
    // find_any, because the panel may have hidden itself in that first frame, and panel_shown
    // relies on find not returning a hidden object.
    return *world->find_any("PrivacyPanel")->get_component<PrivacyPolicyController>();
  }
  // The child is looked up as well, so hiding the panel must take its content along.
  bool panel_shown() { return world->find("PrivacyPanel") != nullptr && world->find("ContinueButton") != nullptr; }

  World world;
};

// One stored answer and whether the panel should be up after it is loaded.
struct Stored {
  const char* name;
  std::optional<int> policy_agreed;  // nullopt: a fresh install
  bool shown;
};

class PrivacyPanelStored : public PrivacyPanel, public ::testing::WithParamInterface<Stored> {};

TEST_P(PrivacyPanelStored, ShownUnlessAgreedIsExactlyOne) {
  // Written before the load, since the panel reads its answer when it starts. A fresh install
  // leaves the key absent rather than storing 0.
  if (GetParam().policy_agreed) world.store().set_int("PolicyAgreed", *GetParam().policy_agreed);
  load();
  EXPECT_EQ(panel_shown(), GetParam().shown);
  // Loading the panel decides nothing about consent.
  EXPECT_FALSE(AdsManager::instance().user_consent_was_set());
}

// Only 1 hides the panel: 2 and -1 are non-zero but still show it, so a plain truth test on the
// value would fail here.
INSTANTIATE_TEST_SUITE_P(Values, PrivacyPanelStored,
                         ::testing::Values(Stored{"FreshInstall", std::nullopt, true}, Stored{"Agreed", 1, false},
                                           Stored{"Two", 2, true}, Stored{"Zero", 0, true},
                                           Stored{"Negative", -1, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PrivacyPanel, ContinueHidesAtOnceGrantsConsentAndStaysHiddenAfterARestart) {
  PrivacyPolicyController& panel = load();
  ASSERT_TRUE(panel_shown());
  panel.OnClickContinueButton();
  EXPECT_FALSE(panel_shown());
  EXPECT_EQ(world.store().get_int("PolicyAgreed", 0), 1);
  // The click does two things: it stores the agreement, which hides the panel on later loads, and
  // gives the ads service its consent.
  EXPECT_EQ(AdsManager::instance().user_consent(), std::optional<bool>(true));

  world.load("Elsewhere");
  load();
  EXPECT_FALSE(panel_shown()) << "later loads in the same run";

  world.restart();  // a normal exit saves the pending writes
  register_scenes();
  load();
  EXPECT_FALSE(panel_shown());
  // The ads service's answer outlives the restart too, without another click.
  EXPECT_TRUE(AdsManager::instance().user_consent_was_set());
}

TEST_F(PrivacyPanel, PrivacyButtonOpensThePolicyPageAndLeavesThePanelUp) {
  PrivacyPolicyController& panel = load();
  panel.OnClickPrivayButton();
  ASSERT_EQ(world->app().opened_urls().size(), 1u);
  EXPECT_EQ(world->app().opened_urls()[0], "https://pitlane.example/PrivacyPolicy.html");
  EXPECT_TRUE(panel_shown());
  // Reading the policy is not agreeing to it: the key stays absent, so the panel would show again
  // on the next load.
  EXPECT_FALSE(world.store().has_key("PolicyAgreed"));
  EXPECT_FALSE(world->app().quit_requested());
}

TEST_F(PrivacyPanel, QuitAsksThePlatformToQuit) {
  load().OnClickQuitButton();
  EXPECT_TRUE(world->app().quit_requested());
  EXPECT_FALSE(world.store().has_key("PolicyAgreed"));
}

// A value for the policy.host setting and the address the privacy button should open with it.
struct HostCase {
  const char* name;
  const char* host;
  const char* opened;  // nullptr: nothing may be opened
};

class PolicyHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(PolicyHost, LinkIsBuiltFromTheSetting) {
  // The setting goes in before the world is built from it, which is why this suite does not use
  // the panel fixture.
  Settings s;
  s.set("policy.host", GetParam().host);
  World world(s);
  world.scene("Consent", [](Runtime& rt) { rt.create_object("P").add_component<PrivacyPolicyController>(); });
  world.load("Consent");
  world->find("P")->get_component<PrivacyPolicyController>()->OnClickPrivayButton();
  if (GetParam().opened == nullptr) {
    EXPECT_TRUE(world->app().opened_urls().empty());
  } else {
    ASSERT_EQ(world->app().opened_urls().size(), 1u);
    EXPECT_EQ(world->app().opened_urls()[0], GetParam().opened);
  }
}

// Both web schemes are accepted, and a host that already ends in a slash still gets a single one
// before the page name. Another scheme or an empty host opens nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Hosts, PolicyHost,
    ::testing::Values(HostCase{"Https", "https://games.example", "https://games.example/PrivacyPolicy.html"},
                      HostCase{"TrailingSlash", "http://games.example/", "http://games.example/PrivacyPolicy.html"},
                      HostCase{"FileScheme", "file:///etc", nullptr},
                      HostCase{"Script", "javascript:alert(1)", nullptr}, HostCase{"Empty", "", nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pitlane
