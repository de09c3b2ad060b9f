#include "platform/engine/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace pitlane {

namespace {
// A pending change: a new value, or an erase (nullopt).
using Pending = std::optional<Store::Value>;
}  // namespace

struct Store::Impl {
  Log* log = nullptr;
  sqlite3* db = nullptr;
  std::map<std::string, Value, std::less<>> values;  // what reads see
  std::map<std::string, Pending, std::less<>> pending;
  bool clear_pending = false;  // delete_all since the last save

  ~Impl() {
    if (db != nullptr) sqlite3_close(db);
  }

  bool exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      log->error(fmt::format("store: {} failed: {}", sql, err != nullptr ? err : "unknown error"));
      sqlite3_free(err);
      return false;
    }
    return true;
  }

  // Opens the file and reads every row; false when the file is not a usable store.
  bool open_and_load(const std::filesystem::path& path, std::string& why) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      why = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
      return false;
    }
    sqlite3_busy_timeout(db, 2000);
    char* err = nullptr;
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY,"
        " kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL);";
    if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
      why = err != nullptr ? err : "setup failed";
      sqlite3_free(err);
      return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db);
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      if (k == nullptr || kind == nullptr) continue;
      const std::string_view kv(kind);
      if (kv == "int") {
        values[k] = static_cast<std::int32_t>(sqlite3_column_int64(st, 2));
      } else if (kv == "float") {
        values[k] = static_cast<float>(sqlite3_column_double(st, 2));
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        values[k] = std::string(text != nullptr ? text : "");
      }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      why = sqlite3_errmsg(db);
      return false;
    }
    return true;
  }

  void close() {
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
    values.clear();
  }
};

Store::Store(std::filesystem::path path, Log& log) : impl_(std::make_unique<Impl>()), path_(std::move(path)) {
  impl_->log = &log;
  if (path_.empty()) return;  // memory only
  std::string why;
  if (impl_->open_and_load(path_, why)) return;
  impl_->close();
  // Keep the unreadable file for inspection; start from defaults in a new one.
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  // Never onto an earlier aside file: a second bad file in the same second gets a counter.
  std::filesystem::path aside = path_;
  aside += fmt::format(".corrupt-{}", stamp);
  for (int n = 1; std::filesystem::exists(aside); ++n) {
    aside = path_;
    aside += fmt::format(".corrupt-{}-{}", stamp, n);
  }
  std::error_code ec;
  std::filesystem::rename(path_, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = path_;
    side += suffix;
    std::filesystem::path side_aside = aside;
    side_aside += suffix;
    std::error_code ignored;
    if (std::filesystem::exists(side, ignored)) std::filesystem::rename(side, side_aside, ignored);
  }
  if (ec) {
    log.error(fmt::format("store: {} is not a valid store ({}) and could not be moved aside: {}; using memory only",
                          path_.string(), why, ec.message()));
    path_.clear();
    return;
  }
  log.error(fmt::format("store: {} is not a valid store ({}); moved aside to {}; starting from defaults",
                        path_.string(), why, aside.string()));
  std::string again;
  if (!impl_->open_and_load(path_, again)) {
    log.error(fmt::format("store: cannot create {}: {}; using memory only", path_.string(), again));
    impl_->close();
    path_.clear();
  }
}

Store::~Store() {
  if (has_pending()) (void)save();
}

std::int32_t Store::get_int(std::string_view key, std::int32_t fallback) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return fallback;
  if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
  return fallback;
}

float Store::get_float(std::string_view key, float fallback) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return fallback;
  if (const auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Store::get_string(std::string_view key, std::string_view fallback) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return std::string(fallback);
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

bool Store::has_key(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

void Store::set_int(std::string_view key, std::int32_t value) {
  impl_->values[std::string(key)] = value;
  impl_->pending[std::string(key)] = Value{value};
}

void Store::set_float(std::string_view key, float value) {
  impl_->values[std::string(key)] = value;
  impl_->pending[std::string(key)] = Value{value};
}

void Store::set_string(std::string_view key, std::string_view value) {
  impl_->values[std::string(key)] = std::string(value);
  impl_->pending[std::string(key)] = Value{std::string(value)};
}

void Store::delete_key(std::string_view key) {
  auto it = impl_->values.find(key);
  if (it != impl_->values.end()) impl_->values.erase(it);
  impl_->pending[std::string(key)] = std::nullopt;
}

void Store::delete_all() {
  impl_->values.clear();
  impl_->pending.clear();
  impl_->clear_pending = true;
}

void Store::discard_pending() {
  impl_->pending.clear();
  impl_->clear_pending = false;
}

bool Store::has_pending() const { return impl_->clear_pending || !impl_->pending.empty(); }

bool Store::save() {
  if (impl_->db == nullptr) {
    impl_->pending.clear();
    impl_->clear_pending = false;
    ++save_count_;
    return true;
  }
  if (!has_pending()) return true;
  sqlite3* db = impl_->db;
  if (!impl_->exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  if (impl_->clear_pending) ok = impl_->exec("DELETE FROM prefs");
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
                              " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                          -1, &upsert, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &erase, nullptr) == SQLITE_OK;
  for (const auto& [key, change] : impl_->pending) {
    if (!ok) break;
    sqlite3_stmt* st = change ? upsert : erase;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (change) {
      if (const auto* i = std::get_if<std::int32_t>(&*change)) {
        sqlite3_bind_text(st, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, *i);
      } else if (const auto* f = std::get_if<float>(&*change)) {
        sqlite3_bind_text(st, 2, "float", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 3, static_cast<double>(*f));
      } else {
        const auto& s = std::get<std::string>(*change);
        sqlite3_bind_text(st, 2, "string", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  if (!ok) impl_->log->error(fmt::format("store: save failed: {}", sqlite3_errmsg(db)));
  sqlite3_finalize(upsert);
  sqlite3_finalize(erase);
  if (!ok || !impl_->exec("COMMIT")) {
    impl_->exec("ROLLBACK");
    return false;
  }
  impl_->pending.clear();
  impl_->clear_pending = false;
  ++save_count_;
  return true;
}

std::filesystem::path Store::default_directory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / "pitlane";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share" / "pitlane";
}

}  // namespace pitlane
