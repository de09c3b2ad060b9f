#include "platform/engine/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/log.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;

struct UrlCase {
  const char* url;
  bool opened;
};

TEST(Application, OpensOnlyHttpAndHttpsUrls) {
  const UrlCase cases[] = {
      {"https://play.google.com/store/apps/details?id=com.pitlane.game", true},
      {"http://127.0.0.1:8080/policy", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"https://", false},
      {"http:/missing-slash", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"", false},
      {"https://a.example/ spaced", false},
      {"https://a.example/\n--flag", false},
      {"https://a.example/$(id)`id`;x|y", true},  // harmless: the opener gets it as one argument
      {" https://a.example/", false},
  };
  for (const UrlCase& c : cases) {
    Log log;
    Application app(Settings{}, log);
    std::vector<std::string> spawned;
    app.set_url_opener([&](const std::string& url) { spawned.push_back(url); });
    EXPECT_EQ(app.open_url(c.url), c.opened) << c.url;
    EXPECT_EQ(spawned.size(), c.opened ? 1u : 0u) << c.url;
    if (c.opened) {
      EXPECT_EQ(spawned[0], c.url);
      EXPECT_THAT(app.opened_urls(), ElementsAre(c.url));
    } else {
      EXPECT_TRUE(app.opened_urls().empty());
      EXPECT_TRUE(log.contains("open url refused: " + std::string(c.url))) << c.url;
    }
  }
}

TEST(Application, PlatformAndIdentifierComeFromSettings) {
  Log log;
  Settings settings;
  EXPECT_EQ(Application(settings, log).platform(), RuntimePlatform::Android);
  settings.set("app.platform", "IPhonePlayer");
  settings.set("app.identifier", "com.example.other");
  Application app(settings, log);
  EXPECT_EQ(app.platform(), RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(app.identifier(), "com.example.other");
  settings.set("app.platform", "Toaster");
  EXPECT_EQ(Application(settings, log).platform(), RuntimePlatform::LinuxPlayer);
  for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::LinuxPlayer,
                 RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer}) {
    EXPECT_EQ(platform_from_name(platform_name(p)), p);
  }
}

TEST(Application, QuitAndVibrateAreRecorded) {
  Log log;
  Application app(Settings{}, log);
  EXPECT_FALSE(app.quit_requested());
  app.quit();
  app.vibrate();
  app.vibrate();
  EXPECT_TRUE(app.quit_requested());
  EXPECT_EQ(app.vibration_count(), 2);
}

}  // namespace
}  // namespace pitlane
