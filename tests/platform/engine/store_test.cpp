#include "platform/engine/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::World;

// A second connection to the store file, as the sqlite3 client would open it.
class Db {
 public:
  explicit Db(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
  }
  // First column of the first row, as text; nullopt when there is no row.
  std::optional<std::string> scalar(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    if (sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out = text != nullptr ? text : "";
    }
    sqlite3_finalize(st);
    return out;
  }
  int rows() { return std::stoi(scalar("SELECT count(*) FROM prefs").value_or("-1")); }

 private:
  sqlite3* db_ = nullptr;
};

TEST(Store, ReadsSeeWritesAtOnceAndAbsentKeysGiveTheirDefault) {
  World world;
  Store& s = world.store();
  EXPECT_EQ(s.get_int("Coins"), 0);
  EXPECT_EQ(s.get_int("level", 1), 1);
  EXPECT_FALSE(s.has_key("Coins"));
  s.set_int("Coins", 500);
  EXPECT_EQ(s.get_int("Coins"), 500);
  EXPECT_TRUE(s.has_key("Coins"));
  s.set_int("Coins", -20);
  EXPECT_EQ(s.get_int("Coins", 7), -20);
  s.delete_key("Coins");
  EXPECT_FALSE(s.has_key("Coins"));
  EXPECT_EQ(s.get_int("Coins", 7), 7);
  EXPECT_TRUE(s.has_key("coins") == false) << "keys are case-sensitive";
}

TEST(Store, KeepsIntFloatAndStringKindsApart) {
  World world;
  Store& s = world.store();
  s.set_int("i", 2147483647);
  s.set_float("f", 12.5f);
  s.set_string("s", "it's \"quoted\"; DROP TABLE prefs; --");
  ASSERT_TRUE(s.save());
  world.restart();
  Store& t = world.store();
  EXPECT_EQ(t.get_int("i"), 2147483647);
  EXPECT_FLOAT_EQ(t.get_float("f"), 12.5f);
  EXPECT_EQ(t.get_string("s"), "it's \"quoted\"; DROP TABLE prefs; --");
  // A read of another kind gives the default, as for an absent key.
  EXPECT_EQ(t.get_int("f", -1), -1);
  EXPECT_FLOAT_EQ(t.get_float("i", -1), -1);
  EXPECT_EQ(t.get_string("i", "none"), "none");
  Db db(world.store_path());
  EXPECT_EQ(db.scalar("SELECT kind || ':' || value FROM prefs WHERE key = 'i'"), "int:2147483647");
  EXPECT_EQ(db.scalar("SELECT kind || ':' || value FROM prefs WHERE key = 'f'"), "float:12.5");
  EXPECT_EQ(db.scalar("SELECT kind FROM prefs WHERE key = 's'"), "string");
}

TEST(Store, NothingIsDurableBeforeSaveButANormalExitSaves) {
  World world;
  world.store().set_int("Coins", 500);
  world.crash_and_restart();
  EXPECT_FALSE(world.store().has_key("Coins")) << "a write without a save is lost in a crash";

  world.store().set_int("Coins", 500);
  ASSERT_TRUE(world.store().save());
  world.store().set_int("Coins", 900);
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 500);

  world.store().set_int("Coins", 900);
  world.restart();  // a normal exit commits what is pending
  EXPECT_EQ(world.store().get_int("Coins"), 900);
}

TEST(Store, SaveCommitsEveryPendingWriteInOneTransaction) {
  World world;
  Store& s = world.store();
  s.set_int("keep", 1);
  ASSERT_TRUE(s.save());
  {
    // Any write of "poison" aborts the statement, and so the whole save must roll back.
    Db db(world.store_path());
    db.exec(
        "CREATE TRIGGER poison BEFORE INSERT ON prefs WHEN NEW.key = 'poison' BEGIN SELECT RAISE(ABORT, 'no'); END");
  }
  for (int i = 0; i < 11; ++i) s.set_int("k" + std::to_string(i), i);
  s.set_int("poison", 1);
  s.delete_key("keep");
  EXPECT_FALSE(s.save());
  EXPECT_TRUE(s.has_pending()) << "a failed save keeps the writes for the next one";
  EXPECT_GE(world.log().error_count(), 1u);
  {
    Db db(world.store_path());
    EXPECT_EQ(db.rows(), 1) << "none of the writes of the failed save landed";
    EXPECT_EQ(db.scalar("SELECT value FROM prefs WHERE key = 'keep'"), "1");
    db.exec("DROP TRIGGER poison");
  }
  EXPECT_TRUE(s.save());
  EXPECT_FALSE(s.has_pending());
  Db db(world.store_path());
  EXPECT_EQ(db.rows(), 12);
  EXPECT_EQ(db.scalar("SELECT value FROM prefs WHERE key = 'keep'"), std::nullopt);
  EXPECT_EQ(db.scalar("SELECT value FROM prefs WHERE key = 'k10'"), "10");
}

TEST(Store, DeleteAllErasesEverythingOnceSaved) {
  World world;
  Store& s = world.store();
  s.set_int("Coins", 5);
  s.set_float("MinimapCameraHeight", 80);
  ASSERT_TRUE(s.save());
  s.delete_all();
  EXPECT_FALSE(s.has_key("Coins"));
  s.set_int("level", 1);  // a write after the erase survives it
  world.crash_and_restart();
  EXPECT_TRUE(world.store().has_key("Coins")) << "the erase, too, waits for a save";
  world.store().delete_all();
  world.store().set_int("level", 1);
  ASSERT_TRUE(world.store().save());
  world.crash_and_restart();
  EXPECT_FALSE(world.store().has_key("Coins"));
  EXPECT_FALSE(world.store().has_key("MinimapCameraHeight"));
  EXPECT_EQ(world.store().get_int("level"), 1);
}

TEST(Store, TheFileHasTheDocumentedSchemaAndJournal) {
  World world;
  world.store().set_int("level", 3);
  ASSERT_TRUE(world.store().save());
  Db db(world.store_path());
  EXPECT_EQ(db.scalar("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"), "prefs");
  EXPECT_EQ(db.scalar("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || pk, ', ')"
                      " FROM pragma_table_info('prefs')"),
            "key TEXT 0 1, kind TEXT 1 0, value  1 0");
  EXPECT_EQ(db.scalar("PRAGMA journal_mode"), "wal");
  // The kind is checked by the table itself.
  char* err = nullptr;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(world.store_path().c_str(), &raw), SQLITE_OK);
  EXPECT_NE(sqlite3_exec(raw, "INSERT INTO prefs VALUES('x', 'bool', 1)", nullptr, nullptr, &err), SQLITE_OK);
  sqlite3_free(err);
  sqlite3_close(raw);
}

TEST(Store, ValuesSeededWithTheSqliteClientAreRead) {
  World world;
  ASSERT_TRUE(world.store().save());
  world.restart();  // the file exists now
  {
    Db db(world.store_path());
    db.exec(
        "INSERT INTO prefs VALUES('Coins', 'int', 1500), ('PolicyAgreed', 'int', 1),"
        " ('MinimapCameraHeight', 'float', 42.5), ('name', 'string', 'Ann')");
  }
  world.restart();
  EXPECT_EQ(world.store().get_int("Coins"), 1500);
  EXPECT_EQ(world.store().get_int("PolicyAgreed"), 1);
  EXPECT_FLOAT_EQ(world.store().get_float("MinimapCameraHeight"), 42.5f);
  EXPECT_EQ(world.store().get_string("name"), "Ann");
}

struct CorruptCase {
  const char* name;
  std::string bytes;
};

class StoreCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(StoreCorrupt, AFileThatIsNoStoreIsMovedAsideAndTheGameStartsFromDefaults) {
  World world;
  world.store().set_int("Coins", 700);
  world.restart([&] {
    std::ofstream out(world.store_path(), std::ios::binary | std::ios::trunc);
    out << GetParam().bytes;
  });

  EXPECT_EQ(world.store().get_int("Coins"), 0);
  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(world.data_dir())) {
    if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream kept(aside[0], std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, GetParam().bytes) << "the unreadable file is kept as it was";
  const std::string suffix = aside[0].filename().string().substr(std::string("prefs.sqlite3.corrupt-").size());
  EXPECT_FALSE(suffix.empty());
  EXPECT_EQ(suffix.find_first_not_of("0123456789"), std::string::npos) << "suffix is the epoch in seconds";
  ASSERT_EQ(world.log().error_count(), 1u);
  EXPECT_THAT(world.log().entries()[0].text, HasSubstr("moved aside"));

  // The new file works.
  world.store().set_int("Coins", 10);
  world.restart();
  EXPECT_EQ(world.store().get_int("Coins"), 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreCorrupt,
                         ::testing::Values(CorruptCase{"Text", "this is not a database\n"},
                                           CorruptCase{"HeaderThenGarbage",
                                                       std::string("SQLite format 3\0", 16) + std::string(4080, 'x')},
                                           CorruptCase{"Binary", std::string(8192, '\1')}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Store, ADatabaseWithAnotherTableLayoutIsMovedAsideToo) {
  World world;
  world.restart([&] {
    std::filesystem::remove(world.store_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(world.store_path().c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE prefs(name TEXT, number INT)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  });
  world.store().set_int("level", 2);
  EXPECT_TRUE(world.store().save());
  EXPECT_EQ(world.log().error_count(), 1u);
}

TEST(Store, TwoCorruptFilesInTheSameSecondAreBothKept) {
  World world;
  for (int i = 0; i < 2; ++i) {
    world.restart([&] { std::ofstream(world.store_path(), std::ios::trunc) << "garbage " << i; });
  }
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(world.data_dir())) {
    if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) ++aside;
  }
  EXPECT_EQ(aside, 2);
}

TEST(Store, LivesInTheUsersDataDirectory) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved = old_xdg ? std::optional<std::string>(old_xdg) : std::nullopt;
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(Store::default_directory(), std::filesystem::path("/tmp/xdg-data/pitlane"));
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : ".";
  EXPECT_EQ(Store::default_directory(), home / ".local/share/pitlane");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Store::default_directory(), home / ".local/share/pitlane");
  if (saved) setenv("XDG_DATA_HOME", saved->c_str(), 1);
  EXPECT_STREQ(Store::kFileName, "prefs.sqlite3");
}

TEST(Store, AMemoryStoreKeepsValuesForTheProcessOnly) {
  Log log;
  Store s({}, log);
  s.set_int("a", 1);
  EXPECT_TRUE(s.save());
  EXPECT_EQ(s.get_int("a"), 1);
  EXPECT_EQ(log.size(), 0u);
}

}  // namespace
}  // namespace pitlane
