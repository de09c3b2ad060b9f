#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

TEST(Log, KeepsLinesExactlyAsWrittenAndCountsThem) {
  Log log;
  log.info("level 3");
  log.warning("level 3");
  log.error("Game Over Fun");
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(log.contains("level 3"));
  EXPECT_FALSE(log.contains("level"));
  EXPECT_EQ(log.count("level 3"), 2u);
  EXPECT_EQ(log.error_count(), 1u);
  EXPECT_EQ(log.find("level 3"), 0u);
  EXPECT_EQ(log.find("level 3", 1), 1u);
  EXPECT_EQ(log.find("level 3", 2), Log::npos);
  EXPECT_EQ(log.entries()[2].level, LogLevel::Error);
}

TEST(Log, WritesEveryLineToItsFileAsItGoes) {
  World world;
  const auto path = world.data_dir() / "game.log";
  Log log;
  ASSERT_TRUE(log.open_file(path));
  log.info("Level Complete Fun");
  log.error("store: something");
  std::ifstream in(path);  // read while the log is still open: lines are flushed at once
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Level Complete Fun\nstore: something\n");
}

TEST(Log, AFileThatCannotBeOpenedIsReportedInTheLog) {
  World world;
  Log log;
  EXPECT_FALSE(log.open_file(world.data_dir() / "missing-dir" / "game.log"));
  EXPECT_EQ(log.error_count(), 1u);
  log.info("still kept");
  EXPECT_TRUE(log.contains("still kept"));
}

TEST(Log, LogLineWritesToTheCurrentRuntime) {
  World world;
  log_line("level 1");
  EXPECT_TRUE(world.log().contains("level 1"));
}

}  // namespace
}  // namespace pitlane
