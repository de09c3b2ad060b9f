/*
 * Reads the prefs table over a separate read-only connection, so only what was committed to disk
 * shows up.
 */
#include "support/store_file.h"

#include <sqlite3.h>

namespace pitlane::testing {

std::map<std::string, std::string> file_rows(const std::filesystem::path& path) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle to release; closing null does nothing.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind || ':' || value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
  }
  // The statement goes first, since sqlite3_close refuses while one is outstanding.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace pitlane::testing
