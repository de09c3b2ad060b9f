/*
 * Checks how store page links are put together from settings: a host, a fixed path and an id that
 * is percent-encoded before it goes into the query. The encoder is tested alone first, then
 * through the two link builders, which need only a Settings object and no running world.
 */
#include "menus/store_links.h"

#include <gtest/gtest.h>

#include "platform/engine/settings.h"

namespace pitlane {
namespace {

TEST(UrlEncode, KeepsUnreservedAndEncodesEverythingElse) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Pitlane", "Pitlane"},
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"Pitlane Games", "Pitlane%20Games"},
      {"A&B=C?D#E/F+G", "A%26B%3DC%3FD%23E%2FF%2BG"},
      {"100%", "100%25"},
      {"Jörg", "J%C3%B6rg"},  // UTF-8 bytes, upper-case hex
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode(c.in), c.out) << c.in;
}

TEST(StoreLinks, BuiltFromTheSettings) {
  Settings s;
  s.set("store.host", "https://store.example");
  s.set("store.developer_id", "Pitlane Games");
  s.set("store.app_id", "com.example.car");
  EXPECT_EQ(developer_page_url(s), "https://store.example/store/apps/developer?id=Pitlane%20Games");
  EXPECT_EQ(game_page_url(s), "https://store.example/store/apps/details?id=com.example.car");

  // An id cannot smuggle a second query parameter or a fragment into the link.
  s.set("store.app_id", "x&id=evil#frag");
  EXPECT_EQ(game_page_url(s), "https://store.example/store/apps/details?id=x%26id%3Devil%23frag");

  // An empty app id counts as unset, so the link takes the application's own identifier instead.
  s.set("store.app_id", "");
  s.set("app.identifier", "com.example.fallback");
  EXPECT_EQ(game_page_url(s), "https://store.example/store/apps/details?id=com.example.fallback");
}

TEST(StoreLinks, DefaultsPointAtTheGooglePlayWebStore) {
  const Settings s;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test that leaves the default developer id open.
  EXPECT_EQ(developer_page_url(s).rfind("https://play.google.com/store/apps/developer?id=", 0), 0u);
  // The id is appended unencoded here, so the default must consist of characters the encoder
  // leaves alone.
  EXPECT_EQ(game_page_url(s), "https://play.google.com/store/apps/details?id=" + s.get("store.app_id"));
}

}  // namespace
}  // namespace pitlane
