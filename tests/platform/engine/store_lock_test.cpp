/*
 * Checks that a StoreLock gives a data folder to one holder at a time and tells the others InUse,
 * or Unavailable when no lock can be taken. Destroying a lock releases it, so the tests keep locks
 * in a unique_ptr or an inner scope when something has to happen after the release.
 */
#include "platform/engine/store_lock.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "tests/platform/engine/store_read_only_folder.h"

extern char** environ;

namespace pitlane {
namespace {

// A data folder not made yet, inside a fresh directory of the test's own (mkdtemp), so two
// users or two runs of the suite never share it.
class StoreLockTest : public ::testing::Test {
 protected:
  testing::TempDir temp_;
  // Built from temp_, so it must stay declared after it.
  std::filesystem::path dir_ = temp_ / "data";
};

TEST_F(StoreLockTest, OneHolderPerFolderUntilItLetsGo) {
  auto first = std::make_unique<StoreLock>(dir_);
  ASSERT_EQ(first->status(), StoreLock::Status::Held) << first->error();
  EXPECT_TRUE(std::filesystem::exists(dir_ / StoreLock::kFileName)) << "the folder is made for the lock";
  {
    const StoreLock second(dir_);
    EXPECT_EQ(second.status(), StoreLock::Status::InUse);
  }
  const StoreLock other_folder(dir_ / "other");
  EXPECT_EQ(other_folder.status(), StoreLock::Status::Held);
  first.reset();
  const StoreLock after(dir_);
  EXPECT_EQ(after.status(), StoreLock::Status::Held);
}

TEST_F(StoreLockTest, AProgramTheGameStartsDoesNotInheritTheLock) {
  auto lock = std::make_unique<StoreLock>(dir_);
  ASSERT_EQ(lock->status(), StoreLock::Status::Held);
  // As open_url starts a browser: the child outlives the game.
  pid_t child = 0;
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_path, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  // Released while the child still sleeps: a lock file inherited through the spawn would leave the
  // folder locked for up to 30 seconds more.
  lock.reset();
  const StoreLock next(dir_);
  EXPECT_EQ(next.status(), StoreLock::Status::Held) << "the child kept the folder locked";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(StoreLockTest, AReadOnlyFolderLocksThroughAnExistingFileAndOtherwiseCannotLock) {
  std::filesystem::create_directories(dir_ / "with");
  { const StoreLock made(dir_ / "with"); }
  std::filesystem::create_directories(dir_ / "without");
  // Made read-only only now, after the scoped lock above has left its file in "with" and nothing
  // in "without". Both guards are declared before the locks, so the folders turn writable again
  // after the locks are gone and before temp_ is destroyed.
  testing::ReadOnlyFolder with(dir_ / "with");
  testing::ReadOnlyFolder without(dir_ / "without");
  if (!with.ok() || !without.ok()) GTEST_SKIP() << "cannot make a read-only folder here";
  const StoreLock a(dir_ / "with");
  EXPECT_EQ(a.status(), StoreLock::Status::Held) << a.error();
  const StoreLock b(dir_ / "with");
  EXPECT_EQ(b.status(), StoreLock::Status::InUse);
  const StoreLock c(dir_ / "without");
  EXPECT_EQ(c.status(), StoreLock::Status::Unavailable);
  EXPECT_NE(c.error().find(StoreLock::kFileName), std::string::npos) << c.error();
}

}  // namespace
}  // namespace pitlane
