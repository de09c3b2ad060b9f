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

// A chatty run cannot grow memory without bound: the ring keeps the recent lines, numbered as
// they were written, while the file keeps every one.
TEST(Log, MemoryKeepsARingOfRecentLinesAndTheFileKeepsAll) {
  World world;
  const auto path = world.data_dir() / "game.log";
  Log log;
  ASSERT_TRUE(log.open_file(path));
  const std::size_t total = Log::kKeptLines + 100;
  for (std::size_t i = 0; i < total; ++i) log.info("line " + std::to_string(i));
  EXPECT_EQ(log.size(), total) << "lines written, not lines kept";
  EXPECT_EQ(log.entries().size(), Log::kKeptLines);
  EXPECT_EQ(log.first_line(), 100u);
  EXPECT_EQ(log.entries().front().text, "line 100");
  EXPECT_EQ(log.line(99), nullptr) << "left memory";
  ASSERT_NE(log.line(100), nullptr);
  EXPECT_EQ(log.line(100)->text, "line 100");
  EXPECT_EQ(log.line(total), nullptr) << "not written yet";
  EXPECT_FALSE(log.contains("line 0"));
  // Numbers stay those the lines were written with, whatever left the ring before them.
  EXPECT_EQ(log.find("line 5000"), 5000u);
  EXPECT_EQ(log.find("line 5000", 5001), Log::npos);
  EXPECT_EQ(log.find("line 3", 0), Log::npos) << "gone, and not confused with a later line";

  std::ifstream in(path);
  std::size_t lines = 0;
  std::string text;
  std::string first;
  while (std::getline(in, text)) {
    if (lines == 0) first = text;
    ++lines;
  }
  EXPECT_EQ(lines, total);
  EXPECT_EQ(first, "line 0");
}

// A reader that has not looked yet (a script waiting before its next expect-log) pins the lines
// after its cursor; they stay past the ring's size, and leave once the pin moves on.
TEST(Log, PinnedLinesStayUntilThePinMoves) {
  Log log;
  log.info("before");
  log.keep_from(1);
  log.info("wanted");
  for (std::size_t i = 0; i < Log::kKeptLines + 10; ++i) log.info("noise");
  EXPECT_EQ(log.find("wanted"), 1u);
  EXPECT_EQ(log.find("before"), Log::npos) << "before the pin, the ring's rule holds";
  // Moved just past "wanted": the noise after it is still pinned.
  log.keep_from(log.find("wanted") + 1);
  EXPECT_EQ(log.find("wanted"), Log::npos);
  EXPECT_EQ(log.entries().size(), Log::kKeptLines + 10);
  // Moved to the end (everything was looked at): the ring's size holds again.
  log.keep_from(log.size());
  EXPECT_EQ(log.entries().size(), Log::kKeptLines);
  log.keep_from(Log::npos);
  log.info("last");
  EXPECT_EQ(log.entries().size(), Log::kKeptLines);
  EXPECT_EQ(log.entries().back().text, "last");
}

TEST(Log, PinnedLinesAreBoundedToo) {
  Log log;
  log.keep_from(0);
  for (std::size_t i = 0; i < Log::kPinnedLines + 5; ++i) log.info("x");
  EXPECT_EQ(log.entries().size(), Log::kPinnedLines);
  EXPECT_EQ(log.first_line(), 5u);
}

TEST(Log, PrintableEscapesControlCharactersOnly) {
  EXPECT_EQ(Log::printable("http://x/a b?c=%0A\xc3\xa9"), "http://x/a b?c=%0A\xc3\xa9");
  EXPECT_EQ(Log::printable("a\nb\r\x1b[2J\x7f\t"), "a\\x0ab\\x0d\\x1b[2J\\x7f\\x09");
}

TEST(Log, LogLineWritesToTheCurrentRuntime) {
  World world;
  log_line("level 1");
  EXPECT_TRUE(world.log().contains("level 1"));
}

}  // namespace
}  // namespace pitlane
