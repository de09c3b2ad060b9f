/*
 * Checks the key-value settings: built-in defaults, overlaying them with text or a file, and typed
 * reads. Loading returns an error message, empty on success, and a typed read that cannot use the
 * stored text gives the caller's fallback.
 */
#include "platform/engine/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/world.h"

namespace pitlane {
namespace {

TEST(Settings, StartsFromTheBuiltInDefaults) {
  const Settings s;
  for (const auto& [key, value] : Settings::defaults()) EXPECT_EQ(s.get(key), value) << key;
  EXPECT_EQ(s.get("app.platform"), "Android");
  EXPECT_DOUBLE_EQ(s.get_number("physics.fixed_step", 0), 0.02);
  EXPECT_EQ(s.get("no.such.key", "fallback"), "fallback");
}

TEST(Settings, ParsesKeyValueLinesWithCommentsAndBlankLines) {
  Settings s;
  // The promo line has blanks around key and value, a carriage return and a second '=', yet only
  // the address itself may remain.
  const std::string error = s.load_text(
      "# hosts\n"
      "\n"
      "  promo.server =  http://127.0.0.1:9000/feed?a=b  \r\n"
      "ads.fill=0\n"
      "custom.flag = yes\n"
      "empty.value =\n");
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.get("promo.server"), "http://127.0.0.1:9000/feed?a=b") << "only the first '=' splits";
  EXPECT_EQ(s.get_int("ads.fill", 1), 0);
  EXPECT_TRUE(s.get_bool("custom.flag", false));
  EXPECT_TRUE(s.has("empty.value"));
  // An empty value counts as present, so the fallback "x" is not used.
  EXPECT_EQ(s.get("empty.value", "x"), "");
  EXPECT_EQ(s.get("app.identifier"), "com.pitlane.game") << "keys not in the text keep their values";
}

struct BadLine {
  const char* text;
  const char* error;
};

TEST(Settings, ReportsTheFirstBadLine) {
  for (const BadLine& c : {BadLine{"a = 1\nno equals sign\n", "settings line 2: expected key = value"},
                           BadLine{" = value", "settings line 1: empty key"}}) {
    Settings s;
    EXPECT_EQ(s.load_text(c.text), c.error) << c.text;
  }
}

struct NumberCase {
  const char* value;
  double number;
  int integer;
  bool flag;
};

TEST(Settings, ReadsNumbersAndFlagsOrFallsBack) {
  // The fallbacks are -1 and false. "0.25" is not cut to 0 as an integer, "7x" is refused for its
  // tail, and "1e999" is too large for a double and falls back instead of becoming infinity.
  const NumberCase cases[] = {
      {"5", 5, 5, false},       {"0.25", 0.25, -1, false}, {"abc", -1, -1, false}, {"7x", -1, -1, false},
      {"", -1, -1, false},      {"true", -1, -1, true},    {"1", 1, 1, true},      {"off", -1, -1, false},
      {"1e999", -1, -1, false}, {"-3", -3, -3, false},
  };
  for (const NumberCase& c : cases) {
    Settings s;
    s.set("k", c.value);
    EXPECT_DOUBLE_EQ(s.get_number("k", -1), c.number) << c.value;
    EXPECT_EQ(s.get_int("k", -1), c.integer) << c.value;
    EXPECT_EQ(s.get_bool("k", false), c.flag) << c.value;
  }
}

TEST(Settings, LoadsAFileAndReportsAMissingOne) {
  testing::World world;
  const auto path = world.data_dir() / "pitlane.conf";
  // The stream is a temporary, closed and flushed at the end of this statement, so the text is on
  // disk before load_file reads it.
  std::ofstream(path) << "app.platform = IPhonePlayer\n";
  Settings s;
  EXPECT_EQ(s.load_file(path), "");
  EXPECT_EQ(s.get("app.platform"), "IPhonePlayer");
  EXPECT_NE(s.load_file(world.data_dir() / "absent.conf"), "");
}

}  // namespace
}  // namespace pitlane
