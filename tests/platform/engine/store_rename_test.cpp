#include "platform/engine/store_rename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace pitlane {
namespace {

using testing::TempDir;

class StoreRename : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(from_) << "not a store"; }

  // Whether this file system grants this process a write lease on the file (tmpfs and most
  // local disks do; some overlay and network file systems do not).
  [[nodiscard]] bool leases_granted() const {
    const int fd = ::open(from_.c_str(), O_RDONLY | O_CLOEXEC);
    const bool granted = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    if (granted) (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    if (fd >= 0) ::close(fd);
    return granted;
  }

  TempDir dir_;
  std::filesystem::path from_ = dir_ / "prefs.sqlite3";
  std::filesystem::path to_ = dir_ / "prefs.sqlite3.corrupt-1";
};

TEST_F(StoreRename, AFileNobodyHasOpenIsMovedAndAnOpenOneOrAMissingOneIsNot) {
  struct Case {
    const char* name;
    bool open_elsewhere;
    bool remove_first;
    int expected;
  };
  const Case cases[] = {
      {"unused", false, false, 0},
      {"open in another descriptor", true, false, EBUSY},
      {"missing", false, true, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(to_);
    std::ofstream(from_, std::ios::trunc) << "not a store";
    if (c.remove_first) std::filesystem::remove(from_);
    std::optional<std::ifstream> other;
    if (c.open_elsewhere) other.emplace(from_);
    EXPECT_EQ(rename_if_unused(from_, to_), c.expected);
    EXPECT_EQ(std::filesystem::exists(to_), c.expected == 0);
    EXPECT_EQ(std::filesystem::exists(from_), c.expected == EBUSY);
  }
}

int g_sigio_seen = 0;
extern "C" void count_sigio(int) { ++g_sigio_seen; }

// Run in a child process: if SIGIO were not ignored while the lease is held, the open below
// would end the child with it (the default action), and the expectation names the signal.
TEST_F(StoreRename, AnOpenWhileTheLeaseIsHeldNeitherEndsTheGameNorLetsTheFileMove) {
  if (!leases_granted()) GTEST_SKIP() << "this file system grants no leases";
  // Threadsafe: the child starts afresh instead of forking a process that may hold other
  // threads (the sanitizers' among them).
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The game's own SIGIO disposition (here: a counter) must be back after the call.
        struct sigaction mine {};
        mine.sa_handler = count_sigio;
        sigemptyset(&mine.sa_mask);
        ::sigaction(SIGIO, &mine, nullptr);
        bool opened_during_lease = false;
        const int err = rename_if_unused(from_, to_, [&] {
          // Non-blocking, as this process holds the lease: the open fails at once but starts
          // the lease break, which is what sends SIGIO.
          const int fd = ::open(from_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          opened_during_lease = fd < 0 && errno == EWOULDBLOCK;
          if (fd >= 0) ::close(fd);
        });
        struct sigaction after {};
        ::sigaction(SIGIO, nullptr, &after);
        int code = 0;
        if (!opened_during_lease) code |= 1;
        if (err != EBUSY) code |= 2;
        if (!std::filesystem::exists(from_) || std::filesystem::exists(to_)) code |= 4;
        if (after.sa_handler != count_sigio) code |= 8;
        if (g_sigio_seen != 0) code |= 16;  // the lease break's signal reached the game's handler
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace pitlane
