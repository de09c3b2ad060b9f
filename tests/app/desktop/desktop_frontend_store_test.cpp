// The window's own events commit the store at once: a phone may kill a game that lost focus,
// and a closed window is the last chance before exit.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/desktop/desktop_frontend.h"
#include "support/world.h"

namespace pitlane::app {
namespace {

struct WindowEventCase {
  const char* name;
  Uint8 event;
  bool still_open;
};

class DesktopFrontendStore : public ::testing::TestWithParam<WindowEventCase> {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!DesktopFrontend::display_available()) GTEST_SKIP() << "no display";
  }
  testing::World world_;
};

TEST_P(DesktopFrontendStore, AWindowEventCommitsWhatIsPendingAtOnce) {
  DesktopFrontend frontend(world_.rt());
  std::string error;
  ASSERT_TRUE(frontend.open(320, 180, error)) << error;
  // Written between frames, as an input handler would: no frame end has committed it yet.
  world_.store().set_int("Coins", 500);
  ASSERT_TRUE(world_.store().has_pending());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = GetParam().event;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  EXPECT_EQ(frontend.present(), GetParam().still_open);
  EXPECT_FALSE(world_.store().has_pending());
  world_.crash_and_restart();
  EXPECT_EQ(world_.store().get_int("Coins"), 500);
}

INSTANTIATE_TEST_SUITE_P(Events, DesktopFrontendStore,
                         ::testing::Values(WindowEventCase{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST, true},
                                           WindowEventCase{"Close", SDL_WINDOWEVENT_CLOSE, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pitlane::app
