/*
 * Exercises Store, a set of typed key-value preferences in an SQLite file, through a World that
 * can run frames, exit normally or crash. Writes are visible to reads at once but stay pending
 * until a save, the end of a frame or a normal exit commits them, and a crash drops the rest. The
 * tests write through the store, move the World on, then look at the result through a new store, a
 * second SQLite connection or the raw file. A callback given to restart() changes the file between
 * the old store and the new one, which is how damaged and foreign files are set up.
 */
#include "platform/engine/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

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
    // Without SQLITE_OPEN_CREATE a missing file is a test failure here, not a new empty database
    // that would hide it.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  // SQLite usually hands out a handle even when the open fails, so it is closed in either case;
  // closing a null handle does nothing.
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    // The message is SQLite's own allocation and has to go back through sqlite3_free, which
    // accepts the null left by a success.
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
      // An SQL NULL arrives as a null pointer and becomes "", which keeps nullopt for "no row"
      // alone. The text is copied here because sqlite3_finalize below invalidates the pointer.
      out = text != nullptr ? text : "";
    }
    sqlite3_finalize(st);
    return out;
  }
  // count(*) gives a row even for an empty table, so -1 means the query itself failed, and it
  // matches no count a test expects.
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
  // The default 7 differs from the stored -20, so this read shows that a present key wins over the
  // default; after the delete below the same call gives 7.
  EXPECT_EQ(s.get_int("Coins", 7), -20);
  s.delete_key("Coins");
  EXPECT_FALSE(s.has_key("Coins"));
  EXPECT_EQ(s.get_int("Coins", 7), 7);
  EXPECT_TRUE(s.has_key("coins") == false) << "keys are case-sensitive";
}

TEST(Store, KeepsIntFloatAndStringKindsApart) {
  World world;
  Store& s = world.store();
  // The largest 32-bit integer, a float that binary holds exactly, and a string that would break
  // out of an SQL literal if it were pasted into the statement.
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
  // 12.5 has an exact binary form, so SQLite prints it without stray digits; a value such as 0.1f
  // would show its rounding once widened to double.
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
  // Only the saved 500 is in the file; the 900 was still pending and goes with the crash.
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 500);

  world.store().set_int("Coins", 900);
  world.restart();  // a normal exit commits what is pending
  EXPECT_EQ(world.store().get_int("Coins"), 900);
}

TEST(Store, EveryWriteIsDurableByTheEndOfItsFrame) {
  World world;
  Store& s = world.store();
  s.set_int("Coins", 500);
  s.set_int("CarNumber2", 1);
  s.set_int("PolicyAgreed", 1);
  // Taken after the three writes, so a difference of exactly 1 below belongs to the commit at the
  // end of the frame.
  const std::size_t saves = s.save_count();
  world.frame();
  EXPECT_EQ(s.save_count(), saves + 1) << "all of a frame's writes go in one commit";
  EXPECT_FALSE(s.has_pending());
  world.run_frames(5);
  EXPECT_EQ(s.save_count(), saves + 1) << "a frame that wrote nothing commits nothing";
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 500);
  EXPECT_EQ(world.store().get_int("CarNumber2"), 1);
  EXPECT_EQ(world.store().get_int("PolicyAgreed"), 1);

  // Erases, too, and reads see the writes before the frame ends.
  world.store().delete_key("CarNumber2");
  world.store().set_int("Coins", 1000);
  EXPECT_EQ(world.store().get_int("Coins"), 1000);
  EXPECT_FALSE(world.store().has_key("CarNumber2"));
  world.frame();
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 1000);
  EXPECT_FALSE(world.store().has_key("CarNumber2"));
}

TEST(Store, AFailedFrameCommitIsTriedAgainOnlyAfterTheNextWrite) {
  World world;
  Store& s = world.store();
  s.set_int("keep", 1);
  world.frame();
  {
    Db db(world.store_path());
    // The trigger makes each insert fail while the file itself stays sound. The connection closes
    // at the end of this scope, so the failures below come from the trigger and not from a lock
    // held by the test.
    db.exec("CREATE TRIGGER poison BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END");
  }
  s.set_int("Coins", 500);
  // Thirty frames pass with a write pending, yet only the first may try the commit: a retry in
  // each frame would log up to 30 errors instead of 1.
  world.run_frames(30);
  EXPECT_EQ(world.log().error_count(), 1u) << "one line for the failed save, not one per frame";
  EXPECT_TRUE(s.has_pending());
  EXPECT_EQ(s.get_int("Coins"), 500);
  {
    Db db(world.store_path());
    db.exec("DROP TRIGGER poison");
  }
  // Dropping the trigger is not enough to bring on another try; this write is. It also replaces
  // the pending 500, so 600 is what must survive the crash.
  s.set_int("Coins", 600);
  world.frame();
  EXPECT_FALSE(s.has_pending());
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int("Coins"), 600);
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
  // Eleven good keys, k0 to k10, go into the same save as the failing one and an erase, so a
  // partial commit would show up as extra rows or as a missing "keep".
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
  // The retry lands the eleven k keys and "poison", 11 + 1 = 12, and the pending erase takes
  // "keep" away.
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
  // No save came after delete_all, so the crash discards the erase and the write of "level"
  // together, and the saved Coins is back.
  world.crash_and_restart();
  EXPECT_TRUE(world.store().has_key("Coins")) << "the erase, too, waits for a save";
  world.store().delete_all();
  // The order counts: "level" is written after the erase and has to outlive it in the same commit.
  // Applying the erase last would lose it.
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
  // group_concat joins the names of all tables, so a second table would change the string and fail
  // the comparison.
  EXPECT_EQ(db.scalar("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"), "prefs");
  // Each column prints as name, declared type, not-null flag and place in the primary key. "value
  // 1 0" has two spaces because the column declares no type, which lets SQLite keep integers,
  // reals, text and blobs as they were given.
  EXPECT_EQ(db.scalar("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || pk, ', ')"
                      " FROM pragma_table_info('prefs')"),
            "key TEXT 0 1, kind TEXT 1 0, value  1 0");
  EXPECT_EQ(db.scalar("PRAGMA journal_mode"), "wal");
  // The kind is checked by the table itself.
  char* err = nullptr;
  // A bare connection, because Db::exec would report the refusal wanted here as a test failure.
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
  // The rows went in while a store was running, so a new store is started to read them from the
  // file.
  world.restart();
  EXPECT_EQ(world.store().get_int("Coins"), 1500);
  EXPECT_EQ(world.store().get_int("PolicyAgreed"), 1);
  EXPECT_FLOAT_EQ(world.store().get_float("MinimapCameraHeight"), 42.5f);
  EXPECT_EQ(world.store().get_string("name"), "Ann");
}

struct CorruptCase {
  const char* name;
  // A std::string and not a C string, since the bytes may hold a NUL that would cut them short.
  std::string bytes;
};

class StoreCorrupt : public ::testing::TestWithParam<CorruptCase> {};

// The normal exit commits 700 before the callback overwrites the whole file, so reading 0
// afterwards shows that the new store took nothing over from the damaged one.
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
  // Compared byte for byte: moving the file aside must neither repair nor shorten it, as it may be
  // the user's only copy.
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

// HeaderThenGarbage passes the length 16 so that the NUL ending SQLite's magic string is kept, and
// 16 + 4080 makes 4096 bytes. Its first bytes look right, so a check of the magic alone would
// accept it. The case names become test names, so they may hold only letters and digits.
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
    // A sound SQLite file whose table has the right name but the wrong columns, so only a look at
    // the layout can turn it down. The old file is removed first so that sqlite3_open creates this
    // one from nothing.
    sqlite3_exec(raw, "CREATE TABLE prefs(name TEXT, number INT)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  });
  world.store().set_int("level", 2);
  EXPECT_TRUE(world.store().save());
  EXPECT_EQ(world.log().error_count(), 1u);
}

// Gives the moved files in no particular order, as directory_iterator promises none; the callers
// use only the count.
std::vector<std::filesystem::path> moved_aside(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) out.push_back(e.path());
  }
  return out;
}

TEST(Store, ADatabaseThatFailsTheQuickCheckIsMovedAside) {
  World world;
  // 300 values of 40 characters are 12000 bytes before keys and kinds are counted, enough to
  // spread the table over several pages.
  for (int i = 0; i < 300; ++i) world.store().set_string("key" + std::to_string(i), std::string(40, 'v'));
  world.restart([&] {
    // Clobber every page after the first (the table's b-tree): the header stays valid.
    const auto size = std::filesystem::file_size(world.store_path());
    // More than 3 * 4096 = 12288 bytes leaves over 8192 to overwrite after the first page. A
    // failed ASSERT here leaves only the callback, not the test.
    ASSERT_GT(size, 3 * 4096u);
    // Opened with in and out together, as out alone would truncate the file and lose the first
    // page that has to stay valid.
    std::fstream f(world.store_path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    const std::string junk(size - 4096, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  });
  EXPECT_EQ(moved_aside(world.data_dir()).size(), 1u);
  EXPECT_FALSE(world.store().has_key("key1"));
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadWrite);
}

TEST(Store, AnUnreadableFileThatAnotherProgramHasOpenIsNeverMoved) {
  World world;
  const std::string garbage = "not a database, but somebody's open file\n";
  // Declared outside the callback so that the file is still open while the new store starts.
  std::optional<std::ifstream> other;
  world.restart([&] {
    // The temporary stream closes at the end of the statement, so the garbage is on disk and only
    // the reader opened next keeps the file in use.
    std::ofstream(world.store_path(), std::ios::trunc) << garbage;
    other.emplace(world.store_path());
  });
  EXPECT_TRUE(moved_aside(world.data_dir()).empty());
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadOnly);
  ASSERT_EQ(world.log().error_count(), 1u);
  EXPECT_THAT(world.log().entries()[0].text, HasSubstr("another program has it open"));
  world.store().set_int("Coins", 5);
  EXPECT_EQ(world.store().get_int("Coins"), 5) << "the session plays on in memory";
  // Gives the end of a frame three chances to commit the pending write before the file is
  // compared.
  world.run_frames(3);
  {
    std::ifstream in(world.store_path());
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, garbage) << "nothing was written over it";
  }
  // Once the other program lets go, the next start moves it aside as usual.
  world.restart([&] { other.reset(); });
  EXPECT_EQ(moved_aside(world.data_dir()).size(), 1u);
  EXPECT_EQ(world.store().mode(), Store::Mode::ReadWrite);
}

TEST(Store, TwoCorruptFilesInTheSameSecondAreBothKept) {
  World world;
  for (int i = 0; i < 2; ++i) {
    // Both rounds normally fall within one second, where a name made from the epoch alone would
    // repeat and the second rename would replace the first file. The count of 2 holds even if the
    // clock ticks over in between.
    world.restart([&] { std::ofstream(world.store_path(), std::ios::trunc) << "garbage " << i; });
  }
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(world.data_dir())) {
    if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-")) ++aside;
  }
  EXPECT_EQ(aside, 2);
}

struct StoredCase {
  const char* name;
  const char* kind;     // the row's kind column
  const char* value;    // the row's value, as SQL
  char read;            // 'i' get_int, 'f' get_float, 's' get_string
  const char* want;     // what the read gives (the default is 7, 7.5 or "seven")
  const char* warning;  // part of the one warning, or "" when the value fits
};

class StoreStoredValue : public ::testing::TestWithParam<StoredCase> {};

// The row is planted between two stores, read three times and then followed through a restart and
// a write. Cases that expect no warning stop halfway, once the value and the empty warning list
// are checked.
TEST_P(StoreStoredValue, AValueThatDoesNotFitReadsAsTheDefaultWithOneWarningAndStaysUntilWritten) {
  const StoredCase& c = GetParam();
  World world;
  ASSERT_TRUE(world.store().save());
  world.restart([&] {
    Db db(world.store_path());
    // The value is pasted in as SQL, unquoted, so a case can supply a number, a quoted text, a
    // blob or a whole expression.
    db.exec(std::string("INSERT INTO prefs VALUES('K', '") + c.kind + "', " + c.value + ")");
  });
  Store& s = world.store();
  auto read = [&] {
    switch (c.read) {
      case 'i':
        return std::to_string(s.get_int("K", 7));
      case 'f':
        // fmt prints the shortest text that reads back as the same float, so 80 gives "80" and the
        // default gives "7.5".
        return fmt::format("{}", s.get_float("K", 7.5f));
      default:
        return s.get_string("K", "seven");
    }
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(), c.want);
  world.run_frames(3);
  std::vector<std::string> warnings;
  for (const auto& e : world.log().entries()) {
    if (e.level == LogLevel::Warning) warnings.push_back(e.text);
  }
  if (std::string_view(c.warning).empty()) {
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return;
  }
  ASSERT_EQ(warnings.size(), 1u) << "one warning, however often the key is read";
  EXPECT_THAT(warnings[0], HasSubstr("\"K\""));
  EXPECT_THAT(warnings[0], HasSubstr(c.warning));
  // typeof and quote show how the value is stored, so a row rewritten from text 'lots' to a
  // number, or from 1.5 to 1, would no longer match.
  const std::string before = "SELECT kind || ':' || typeof(value) || ':' || quote(value) FROM prefs WHERE key = 'K'";
  // The temporary connection closes at the end of the statement, so none is open across the
  // restart.
  const auto original = Db(world.store_path()).scalar(before);
  world.restart();
  EXPECT_EQ(Db(world.store_path()).scalar(before), original) << "reading and restarting leave the row alone";
  world.store().set_int("K", 3);
  world.frame();
  EXPECT_EQ(Db(world.store_path()).scalar(before), "int:integer:3") << "the game's own write replaces it";
}

// The integer cases sit on both sides of the 32-bit limits: 2147483647 is read as it is, while
// 2147483648 falls back to 7 instead of wrapping. 1.5 is not cut to 1, and 1e300 is far above the
// largest float, about 3.4e38. An integer in a float row is accepted, and a newline appears in the
// warning as \x0a.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreStoredValue,
    ::testing::Values(StoredCase{"TextForAnInteger", "int", "'lots'", 'i', "7", "holds int 'lots'"},
                      StoredCase{"FloatForAnInteger", "int", "1.5", 'i', "7", "holds int 1.5"},
                      StoredCase{"BlobForAnInteger", "int", "X'00ff'", 'i', "7", "holds int X'00ff'"},
                      StoredCase{"Above32Bits", "int", "2147483648", 'i', "7", "holds int 2147483648"},
                      StoredCase{"Below32Bits", "int", "-2147483649", 'i', "7", "holds int -2147483649"},
                      StoredCase{"LargestInteger", "int", "2147483647", 'i', "2147483647", ""},
                      StoredCase{"SmallestInteger", "int", "-2147483648", 'i', "-2147483648", ""},
                      StoredCase{"FloatRowReadAsInteger", "float", "2.5", 'i', "7", "holds float 2.5"},
                      StoredCase{"IntegerInAFloatRow", "float", "80", 'f', "80", ""},
                      StoredCase{"TextForAFloat", "float", "'high'", 'f', "7.5", "holds float 'high'"},
                      StoredCase{"BeyondAFloat", "float", "1e300", 'f', "7.5", "holds float 1e+300"},
                      StoredCase{"NumberForAString", "string", "12", 's', "seven", "holds string 12"},
                      StoredCase{"ControlCharactersAreShownEscaped", "int", "'a' || char(10) || 'b'", 'i', "7",
                                 "holds int 'a\\x0ab'"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Store, LivesInTheUsersDataDirectory) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  // Copied into a string because the pointer from getenv may go stale once setenv changes the
  // variable.
  const std::optional<std::string> saved = old_xdg ? std::optional<std::string>(old_xdg) : std::nullopt;
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(Store::default_directory(), std::filesystem::path("/tmp/xdg-data/pitlane"));
  // A relative path is passed over, so the result is the same as with the variable unset.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : ".";
  EXPECT_EQ(Store::default_directory(), home / ".local/share/pitlane");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Store::default_directory(), home / ".local/share/pitlane");
  // If the variable was not set at the start, the unsetenv above has already put things back.
  if (saved) setenv("XDG_DATA_HOME", saved->c_str(), 1);
  EXPECT_STREQ(Store::kFileName, "prefs.sqlite3");
}

TEST(Store, AMemoryStoreKeepsValuesForTheProcessOnly) {
  Log log;
  // Without a folder, save() still succeeds and nothing is logged. The log is declared first so
  // that it outlives the store that refers to it.
  Store s({}, log);
  s.set_int("a", 1);
  EXPECT_TRUE(s.save());
  EXPECT_EQ(s.get_int("a"), 1);
  EXPECT_EQ(log.size(), 0u);
}

}  // namespace
}  // namespace pitlane
