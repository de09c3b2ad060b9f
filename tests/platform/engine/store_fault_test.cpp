// The store on a machine that misbehaves: a full disk, a file size limit, a folder that cannot
// be written, another program holding a lock. In every case the player's progress is played
// with, one warning says it will not be kept, and the file is never moved aside.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/engine/store.h"
#include "support/world.h"
#include "tests/platform/engine/store_read_only_folder.h"

namespace pitlane {
namespace {

using ::testing::HasSubstr;
using testing::ReadOnlyFolder;
using testing::World;

std::vector<std::string> warnings(const Log& log, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < log.entries().size(); ++i) {
    if (log.entries()[i].level == LogLevel::Warning) out.push_back(log.entries()[i].text);
  }
  return out;
}

std::size_t count_containing(const std::vector<std::string>& lines, const std::string& part) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
  return n;
}

bool anything_moved_aside(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  }
  return false;
}

constexpr const char* kNotKept = "progress will not be kept";

// --- a disk that fills up --------------------------------------------------------------------

// How the disk is made to fail. A small tmpfs is a real full disk but needs root (and a
// kernel that lets this process mount); a file size limit of 0 makes every write to a file
// fail with EFBIG, which the store sees as an I/O error, for any user.
class DiskFault {
 public:
  virtual ~DiskFault() = default;
  // Called with no runtime alive; false when the mechanism is not available here.
  virtual bool prepare(const std::filesystem::path& dir) = 0;
  virtual void fill() = 0;
  virtual void heal() = 0;
};

class SmallTmpfs : public DiskFault {
 public:
  ~SmallTmpfs() override {
    if (!dir_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool prepare(const std::filesystem::path& dir) override {
    if (::geteuid() != 0) return false;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=512k") != 0) return false;
    dir_ = dir;
    return true;
  }
  void fill() override {
    std::FILE* f = std::fopen((dir_ / "filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  void heal() override { std::filesystem::remove(dir_ / "filler"); }

 private:
  std::filesystem::path dir_;
};

class FileSizeLimit : public DiskFault {
 public:
  ~FileSizeLimit() override { heal(); }
  bool prepare(const std::filesystem::path&) override {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    return ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
  }
  void fill() override {
    rlimit none = old_;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    limited_ = true;
  }
  void heal() override {
    if (limited_) ::setrlimit(RLIMIT_FSIZE, &old_);
    limited_ = false;
  }

 private:
  rlimit old_{};
  bool limited_ = false;
  void (*old_handler_)(int) = nullptr;
};

struct DiskCase {
  const char* name;
  std::function<std::unique_ptr<DiskFault>()> make;
};

class StoreFullDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(StoreFullDisk, ProgressIsPlayedWithOneWarningPerFailedSaveAndAllThereOnAHealthyDisk) {
  World world;
  std::unique_ptr<DiskFault> fault = GetParam().make();
  bool available = true;
  world.restart([&] { available = fault->prepare(world.data_dir()); });
  if (!available) GTEST_SKIP() << GetParam().name << " is not available to this process";

  world.store().set_int("Coins", 900);
  world.store().set_int("levelUnlock", 4);
  world.frame();
  ASSERT_FALSE(world.store().has_pending());

  fault->fill();
  std::size_t from = world.log().size();
  world.store().set_int("Coins", 1400);
  world.frame();
  EXPECT_EQ(world.store().get_int("Coins"), 1400) << "reads still see the write";
  EXPECT_TRUE(world.store().has_pending());
  world.run_frames(30);
  std::vector<std::string> w = warnings(world.log(), from);
  ASSERT_EQ(w.size(), 1u) << "one warning for the failed save, none for the frames after it";
  EXPECT_THAT(w[0], HasSubstr(kNotKept));
  world.store().set_int("Coins", 1500);
  world.run_frames(5);
  EXPECT_EQ(warnings(world.log(), from).size(), 2u) << "each failed save logs one warning";

  // A new start on the still-full disk loads the progress and plays with it.
  world.restart();
  EXPECT_EQ(world.store().get_int("Coins"), 900);
  EXPECT_EQ(world.store().get_int("levelUnlock"), 4);
  world.store().set_int("Coins", 1900);
  world.run_frames(5);
  w = warnings(world.log());
  EXPECT_EQ(count_containing(w, kNotKept), 1u);
  EXPECT_LE(w.size(), 2u);
  EXPECT_EQ(world.store().get_int("Coins"), 1900);
  EXPECT_EQ(world.log().error_count(), 0u);
  EXPECT_FALSE(anything_moved_aside(world.data_dir()));

  // On a healthy disk everything from before the disk filled is there, and saving works again.
  world.restart([&] { fault->heal(); });
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadWrite);
  EXPECT_EQ(world.store().get_int("Coins"), 900);
  EXPECT_EQ(world.store().get_int("levelUnlock"), 4);
  EXPECT_TRUE(warnings(world.log()).empty());
  world.store().set_int("Coins", 2000);
  world.frame();
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 2000);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreFullDisk,
                         ::testing::Values(DiskCase{"SmallTmpfs", [] { return std::make_unique<SmallTmpfs>(); }},
                                           DiskCase{"FileSizeLimit", [] { return std::make_unique<FileSizeLimit>(); }}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- a folder that cannot be written ---------------------------------------------------------

std::vector<std::string> listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StoreReadOnlyFolder, AValidSaveInAReadOnlyFolderIsLoadedAndPlayedWith) {
  World world;
  world.store().set_int("Coins", 900);
  world.store().set_int("PuechasedTruck1", 1);
  world.store().set_float("MinimapCameraHeight", 42.5f);
  world.frame();
  std::unique_ptr<ReadOnlyFolder> ro;
  std::vector<std::string> before;
  world.restart([&] {
    before = listing(world.data_dir());
    ro = std::make_unique<ReadOnlyFolder>(world.data_dir());
  });
  if (!ro->ok()) GTEST_SKIP() << "cannot make a read-only folder here";

  EXPECT_EQ(world.store().mode(), Store::Mode::ReadOnly);
  EXPECT_EQ(world.store().get_int("Coins"), 900);
  EXPECT_EQ(world.store().get_int("PuechasedTruck1"), 1);
  EXPECT_FLOAT_EQ(world.store().get_float("MinimapCameraHeight"), 42.5f);
  std::vector<std::string> w = warnings(world.log());
  ASSERT_EQ(w.size(), 1u);
  EXPECT_THAT(w[0], HasSubstr(kNotKept));

  world.store().set_int("Coins", 1400);
  world.run_frames(20);
  EXPECT_EQ(world.store().get_int("Coins"), 1400);
  EXPECT_EQ(warnings(world.log()).size(), 2u) << "one warning for the save that could not be made";
  world.store().set_int("Coins", 1900);
  world.frame();
  EXPECT_EQ(warnings(world.log()).size(), 3u);
  EXPECT_EQ(world.log().error_count(), 0u);

  world.restart([&] {
    EXPECT_EQ(listing(world.data_dir()), before) << "nothing renamed, nothing made";
    ro->release();
  });
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadWrite);
  EXPECT_EQ(world.store().get_int("Coins"), 900);
  EXPECT_TRUE(warnings(world.log()).empty());
}

TEST(StoreReadOnlyFolder, AReadOnlyFolderWithoutASaveStartsFromDefaultsAndSaysSo) {
  World world;
  std::unique_ptr<ReadOnlyFolder> ro;
  world.restart([&] {
    std::filesystem::remove_all(world.data_dir());
    std::filesystem::create_directories(world.data_dir());
    ro = std::make_unique<ReadOnlyFolder>(world.data_dir());
  });
  if (!ro->ok()) GTEST_SKIP() << "cannot make a read-only folder here";
  EXPECT_EQ(world.store().get_int("level", 1), 1);
  EXPECT_EQ(count_containing(warnings(world.log()), kNotKept), 1u);
  world.store().set_int("Coins", 5);
  world.frame();
  EXPECT_EQ(world.store().get_int("Coins"), 5);
  world.restart([&] { ro->release(); });
}

// --- another program holding a lock ----------------------------------------------------------

// A second connection, as the sqlite3 client or a backup tool would hold one.
class Holder {
 public:
  explicit Holder(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &db_); }
  ~Holder() { sqlite3_close(db_); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(StoreLocked, AStoreLockedAtStartIsWaitedForThenLoadedReadOnlyAndNeverMoved) {
  World world;
  world.store().set_int("Coins", 1500);
  world.frame();
  std::unique_ptr<Holder> other;
  world.restart([&] {
    // A file in rollback-journal mode with a write under way: readers may read, but the game
    // cannot switch it to its journal until the writer is done.
    other = std::make_unique<Holder>(world.store_path());
    other->exec("PRAGMA journal_mode=DELETE");
    other->exec("BEGIN IMMEDIATE");
    other->exec("INSERT INTO prefs VALUES('other', 'int', 1)");
  });
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadOnly);
  EXPECT_EQ(world.store().get_int("Coins"), 1500);
  EXPECT_FALSE(world.store().has_key("other")) << "what the other program has not committed is not read";
  std::vector<std::string> w = warnings(world.log());
  ASSERT_EQ(w.size(), 1u);
  EXPECT_THAT(w[0], HasSubstr(kNotKept));
  EXPECT_THAT(w[0], HasSubstr("locked"));
  EXPECT_EQ(world.log().error_count(), 0u);
  EXPECT_FALSE(anything_moved_aside(world.data_dir()));

  world.restart([&] {
    other->exec("COMMIT");
    other.reset();
  });
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadWrite);
  EXPECT_EQ(world.store().get_int("Coins"), 1500);
  EXPECT_EQ(world.store().get_int("other"), 1);
}

TEST(StoreLocked, AWriterThatFinishesWithinTheWaitLeavesTheStoreWritable) {
  World world;
  world.store().set_int("Coins", 1500);
  world.frame();
  std::unique_ptr<Holder> other;
  std::thread finisher;
  world.restart([&] {
    other = std::make_unique<Holder>(world.store_path());
    other->exec("PRAGMA journal_mode=DELETE");
    other->exec("BEGIN IMMEDIATE");
    other->exec("INSERT INTO prefs VALUES('other', 'int', 1)");
    // Done well inside the wait, as a backup tool or the sqlite3 client would be.
    finisher = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other->exec("COMMIT");
    });
  });
  finisher.join();
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadWrite);
  EXPECT_EQ(world.store().get_int("Coins"), 1500);
  EXPECT_EQ(world.store().get_int("other"), 1);
  EXPECT_TRUE(warnings(world.log()).empty());
  other.reset();
}

TEST(StoreLocked, ASaveWhileAnotherProgramWritesFailsOnceAndLandsWithTheNextWrite) {
  World world;
  world.store().set_int("Coins", 100);
  world.frame();
  auto other = std::make_unique<Holder>(world.store_path());
  other->exec("BEGIN IMMEDIATE");
  other->exec("INSERT INTO prefs VALUES('other', 'int', 1)");
  world.store().set_int("Coins", 600);
  world.run_frames(10);
  EXPECT_EQ(world.store().get_int("Coins"), 600);
  std::vector<std::string> w = warnings(world.log());
  ASSERT_EQ(w.size(), 1u) << "one warning for the one failed save";
  EXPECT_THAT(w[0], HasSubstr("locked"));
  other->exec("COMMIT");
  other.reset();
  world.store().set_int("CarNumber1", 1);
  world.frame();
  EXPECT_FALSE(world.store().has_pending());
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 600);
  EXPECT_EQ(world.store().get_int("CarNumber1"), 1);
  EXPECT_EQ(world.store().get_int("other"), 1);
}

TEST(StoreLocked, TheExitSaveWaitsForAnotherProgramsLockAgain) {
  World world;
  world.store().set_int("Coins", 100);
  world.frame();
  auto other = std::make_unique<Holder>(world.store_path());
  other->exec("BEGIN IMMEDIATE");
  other->exec("INSERT INTO prefs VALUES('other', 'int', 1)");
  // The frame that hits the lock waits for it and gives up; later saves of the session try
  // once and go on.
  world.store().set_int("Coins", 600);
  world.frame();
  ASSERT_TRUE(world.store().has_pending());
  ASSERT_EQ(warnings(world.log()).size(), 1u);
  // The other program finishes soon after the game starts to close: the exit save, the last
  // chance to keep the 600, waits for it again.
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->exec("COMMIT");
  });
  world.restart();
  finisher.join();
  other.reset();
  EXPECT_EQ(world.store().get_int("Coins"), 600);
  EXPECT_EQ(world.store().get_int("other"), 1);
}

}  // namespace
}  // namespace pitlane
