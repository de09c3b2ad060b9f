#include "platform/engine/store.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/engine/store_rename.h"
#include "platform/engine/store_vfs.h"

namespace pitlane {

namespace {

// A pending change: a new value, or an erase (nullopt).
using Pending = std::optional<Store::Value>;

// A row whose value does not fit the kind it claims (text under "int", a number beyond 32
// bits, ...). It is kept only to be named in a warning; the row in the file is left alone.
struct Unfit {
  std::string kind;
  std::string shown;
};
using Entry = std::variant<std::int32_t, float, std::string, Unfit>;

// Long enough for an editor or a virus scanner to let go; short enough that a player waits.
constexpr int kBusyTimeoutMs = 5000;
constexpr std::size_t kShownChars = 60;

// What an open that failed means for the file.
enum class Failure {
  None,
  NotAStore,   // SQLite says corrupt or not a database: the only reason to move the file aside
  Busy,        // another program holds a lock
  Unwritable,  // full disk, I/O error, read-only file or folder, ...: the file is fine, the disk is not
};

Failure classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return Failure::None;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Failure::NotAStore;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Failure::Busy;
    default:
      return Failure::Unwritable;
  }
}

// Failures that come from the machine rather than from the program: a warning, not an error.
bool environmental(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

// Text from the file, fit for one log line: control bytes become \xNN so a stored value cannot
// forge lines of its own.
std::string printable(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += ch;
    }
    if (out.size() > kShownChars) {
      out.resize(kShownChars);
      out += "...";
      break;
    }
  }
  return out;
}

// A column as the sqlite3 client would write it in SQL: 12, 1.5, 'text', X'00ff'.
std::string show_column(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT:
      return fmt::format("{}", sqlite3_column_double(st, col));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      return "'" + printable(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, col)))) + "'";
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, col));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, col));
      std::string hex = "X'";
      for (std::size_t i = 0; i < n && hex.size() < kShownChars; ++i) hex += fmt::format("{:02x}", bytes[i]);
      return hex + (hex.size() >= kShownChars ? "...'" : "'");
    }
    default:
      return "NULL";
  }
}

Entry decode(std::string_view kind, sqlite3_stmt* st) {
  const int type = sqlite3_column_type(st, 2);
  if (kind == "int" && type == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(st, 2);
    if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<std::int32_t>(v);
  } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
    const double d = sqlite3_column_double(st, 2);
    if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
  } else if (kind == "string" && type == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
  }
  return Unfit{std::string(kind), show_column(st, 2)};
}

const char* kind_of(const Entry& e) {
  switch (e.index()) {
    case 0:
      return "int";
    case 1:
      return "float";
    case 2:
      return "string";
    default:
      return std::get<Unfit>(e).kind.c_str();
  }
}

std::string shown(const Entry& e) {
  if (const auto* i = std::get_if<std::int32_t>(&e)) return std::to_string(*i);
  if (const auto* f = std::get_if<float>(&e)) return fmt::format("{}", *f);
  if (const auto* s = std::get_if<std::string>(&e)) return "'" + printable(*s) + "'";
  return std::get<Unfit>(e).shown;
}

// A file URI for `path`: everything but unreserved characters and '/' percent-encoded, so a
// data folder named with '?', '#' or '%' cannot add query parameters of its own.
std::string file_uri(const std::filesystem::path& path, const char* query) {
  std::string out = "file:";
  for (const char ch : std::filesystem::absolute(path).string()) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out + "?" + query;
}

}  // namespace

struct Store::Impl {
  Log* log = nullptr;
  Mode mode = Mode::Memory;
  sqlite3* db = nullptr;
  std::map<std::string, Entry, std::less<>> values;  // what reads see
  std::map<std::string, Pending, std::less<>> pending;
  bool clear_pending = false;   // delete_all since the last save
  bool attempt_due = false;     // written since the last commit attempt
  std::string cannot_save;      // why a read-only store cannot save
  bool told_not_kept = false;   // the player was told that progress is not being kept
  bool waiting_allowed = true;  // a save waits for another program's lock (not after one timed out)
  mutable std::set<std::string, std::less<>> warned;  // keys whose unfit value was reported

  // Prepared once per connection: preparing both statements anew cost as much as the commit.
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* clear = nullptr;

  ~Impl() { close(); }

  void close() {
    for (sqlite3_stmt** st : {&begin, &commit, &rollback, &upsert, &erase, &clear}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
  }

  [[nodiscard]] std::string errmsg() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

  // Runs `sql` to its end; `first` gets the first column of the first row. SQLITE_OK or the
  // failing code, with `why` set.
  int run(const char* sql, std::string* first, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    bool have_first = false;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW && first != nullptr && !have_first) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        *first = text != nullptr ? text : "";
        have_first = true;
      }
    }
    if (rc != SQLITE_DONE) why = errmsg();
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int load(std::string& why) {
    values.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(st);
      if (rc != SQLITE_ROW) break;
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      if (k == nullptr || kind == nullptr) continue;
      values.insert_or_assign(std::string(k), decode(kind, st));
    }
    if (rc != SQLITE_DONE) why = errmsg();
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) values.clear();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int prepare_statements(std::string& why) {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&upsert,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
         " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&erase, "DELETE FROM prefs WHERE key = ?1"},
        {&clear, "DELETE FROM prefs"},
    };
    for (const auto& [st, sql] : statements) {
      if (const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr); rc != SQLITE_OK) {
        why = errmsg();
        return rc;
      }
    }
    return SQLITE_OK;
  }

  // Opens the file for writing, checks it is a sound store and loads it. SQLITE_OK, or the
  // code that decides what happens next (see classify), with `why` set.
  int open_read_write(const std::filesystem::path& path, std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      why = errmsg();
      return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) {
      why = "the file is read-only";
      return SQLITE_READONLY;
    }
    std::string text;
    if ((rc = run("PRAGMA journal_mode=WAL", nullptr, why)) != SQLITE_OK) return rc;
    if ((rc = run("PRAGMA synchronous=FULL", nullptr, why)) != SQLITE_OK) return rc;
    if ((rc = run("PRAGMA quick_check", &text, why)) != SQLITE_OK) return rc;
    if (text != "ok") {
      why = "fails the quick check: " + printable(text);
      return SQLITE_CORRUPT;
    }
    text.clear();
    if ((rc = run("SELECT group_concat(name) FROM pragma_table_info('prefs')", &text, why)) != SQLITE_OK) return rc;
    if (text.empty()) {
      rc =
          run("CREATE TABLE prefs(key TEXT PRIMARY KEY,"
              " kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)",
              nullptr, why);
      if (rc != SQLITE_OK) return rc;
    } else if (text != "key,kind,value") {
      why = "its prefs table has the columns " + printable(text);
      return SQLITE_NOTADB;
    }
    if ((rc = load(why)) != SQLITE_OK) return rc;
    // The kind check is for other writers (the sqlite3 client): this connection binds only the
    // three kinds, and SQLite evaluates an IN list of three through a temporary b-tree built for
    // every row written, which cost nine tenths of a save.
    if ((rc = run("PRAGMA ignore_check_constraints=ON", nullptr, why)) != SQLITE_OK) return rc;
    return prepare_statements(why);
  }

  // Loads the file without writing anything. First a plain read-only open; then one that keeps
  // the WAL index in its own memory, for a folder or disk where the shared-memory file cannot be
  // made or written; last an immutable open, which reads the main file alone. The last two
  // ignore other programs' locks, so they are not tried when the store was found busy.
  bool open_read_only(const std::filesystem::path& path, bool may_be_written) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    struct Attempt {
      const char* query;
      bool private_index;
    };
    for (const Attempt a : {Attempt{"mode=ro", false}, Attempt{"mode=ro", true}, Attempt{"immutable=1", false}}) {
      if (may_be_written && (a.private_index || std::strcmp(a.query, "immutable=1") == 0)) break;
      close();
      const std::string uri = file_uri(path, a.query);
      const char* vfs = a.private_index ? private_index_vfs() : nullptr;
      if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs) != SQLITE_OK) continue;
      std::string why;
      if (load(why) == SQLITE_OK) {
        close();  // nothing is ever written through it
        return true;
      }
    }
    close();
    return false;
  }

  // One warning, in the log and on stderr even when the log is not echoed there: the player
  // must learn that this session's progress is lost.
  void warn_loudly(const std::string& line) {
    told_not_kept = true;
    log->warning(line);
    if (!log->echoes_to_stderr()) std::fprintf(stderr, "pitlane: %s\n", line.c_str());
  }

  // Reports, once per key, a stored value that does not fit the read.
  void misfit(std::string_view key, const Entry& e, const char* wanted, const std::string& fallback) const {
    if (warned.find(key) != warned.end()) return;
    warned.emplace(key);
    log->warning(fmt::format("store: \"{}\" holds {} {}, which is not a {}; using the default {}", printable(key),
                             kind_of(e), shown(e), wanted, fallback));
  }

  void write(std::string_view key, Pending change) {
    if (auto w = warned.find(key); w != warned.end()) warned.erase(w);
    auto p = pending.find(key);
    if (p == pending.end()) {
      pending.emplace(std::string(key), change);
    } else {
      p->second = change;
    }
    auto v = values.find(key);
    if (!change) {
      if (v != values.end()) values.erase(v);
    } else {
      Entry e = std::visit([](const auto& x) { return Entry{x}; }, *change);
      if (v == values.end()) {
        values.emplace(std::string(key), std::move(e));
      } else {
        v->second = std::move(e);
      }
    }
    attempt_due = true;
  }

  // Steps a cached statement once; SQLITE_OK or the failing code.
  static int step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

  int commit_pending() {
    int rc = step(begin);
    if (rc == SQLITE_OK && clear_pending) rc = step(clear);
    for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) {
      const auto& [key, change] = *it;
      sqlite3_stmt* st = change ? upsert : erase;
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (change) {
        if (const auto* i = std::get_if<std::int32_t>(&*change)) {
          sqlite3_bind_text(st, 2, "int", 3, SQLITE_STATIC);
          sqlite3_bind_int64(st, 3, *i);
        } else if (const auto* f = std::get_if<float>(&*change)) {
          sqlite3_bind_text(st, 2, "float", 5, SQLITE_STATIC);
          sqlite3_bind_double(st, 3, static_cast<double>(*f));
        } else {
          const auto& s = std::get<std::string>(*change);
          sqlite3_bind_text(st, 2, "string", 6, SQLITE_STATIC);
          sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
      }
      rc = sqlite3_step(st);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);  // the bound keys belong to `pending`
    }
    if (rc == SQLITE_OK) rc = step(commit);
    return rc;
  }
};

Store::Store(std::filesystem::path path, Log& log) : impl_(std::make_unique<Impl>()), path_(std::move(path)) {
  Impl& s = *impl_;
  s.log = &log;
  if (path_.empty()) return;  // memory only
  std::string why;
  // SQLite waits for a lock by itself, except where waiting could deadlock: another program is
  // writing while this connection reads, and the journal cannot be set up. That case is waited
  // for here, up to the same 5 s, by trying again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  int rc = s.open_read_write(path_, why);
  while (classify(rc) == Failure::Busy && std::chrono::steady_clock::now() < deadline) {
    s.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rc = s.open_read_write(path_, why);
  }
  const Failure failure = classify(rc);
  if (failure == Failure::None) {
    s.mode = Mode::ReadWrite;
    return;
  }
  s.close();
  s.values.clear();
  s.mode = Mode::ReadOnly;
  if (failure != Failure::NotAStore) {
    const bool busy = failure == Failure::Busy;
    s.cannot_save = busy ? fmt::format("{} is locked by another program", path_.string())
                         : fmt::format("{} cannot be written: {}", path_.string(), why);
    if (s.open_read_only(path_, busy)) {
      s.warn_loudly(
          fmt::format("store: cannot write {} ({}); playing with the saved progress, but progress will not "
                      "be kept",
                      path_.string(), why));
    } else {
      s.warn_loudly(fmt::format("store: cannot open {} ({}); starting from defaults, and progress will not be kept",
                                path_.string(), why));
    }
    return;
  }

  // Keep the unreadable file for inspection; start from defaults in a new one.
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Never onto an earlier aside file: a second bad file in the same second gets a counter.
  std::filesystem::path aside = path_;
  aside += fmt::format(".corrupt-{}", stamp);
  std::error_code exists_ec;
  for (int n = 1; std::filesystem::exists(aside, exists_ec); ++n) {
    aside = path_;
    aside += fmt::format(".corrupt-{}-{}", stamp, n);
  }
  if (const int err = rename_if_unused(path_, aside); err != 0) {
    const std::string reason = err == EBUSY ? "another program has it open" : std::strerror(err);
    s.cannot_save = fmt::format("{} is not a valid store and could not be moved aside", path_.string());
    log.error(fmt::format("store: {} is not a valid store ({}) and could not be moved aside: {}", path_.string(), why,
                          reason));
    s.warn_loudly("store: starting from defaults, and progress will not be kept");
    return;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = path_;
    side += suffix;
    std::filesystem::path side_aside = aside;
    side_aside += suffix;
    std::error_code ignored;
    if (std::filesystem::exists(side, ignored)) std::filesystem::rename(side, side_aside, ignored);
  }
  log.error(fmt::format("store: {} is not a valid store ({}); moved aside to {}; starting from defaults",
                        path_.string(), why, aside.string()));
  std::string again;
  if (classify(s.open_read_write(path_, again)) != Failure::None) {
    s.close();
    s.values.clear();
    s.cannot_save = fmt::format("{} cannot be created: {}", path_.string(), again);
    s.warn_loudly(fmt::format("store: cannot create {} ({}); progress will not be kept", path_.string(), again));
    return;
  }
  s.mode = Mode::ReadWrite;
}

Store::~Store() {
  if (!has_pending()) return;
  // The last save of a session waits for another program's lock again: nothing comes after it.
  if (impl_->db != nullptr && !impl_->waiting_allowed) sqlite3_busy_timeout(impl_->db, kBusyTimeoutMs);
  (void)save();
}

Store::Mode Store::mode() const { return impl_->mode; }

std::int32_t Store::get_int(std::string_view key, std::int32_t fallback) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return fallback;
  if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
  impl_->misfit(key, it->second, "32-bit integer", std::to_string(fallback));
  return fallback;
}

float Store::get_float(std::string_view key, float fallback) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return fallback;
  if (const auto* v = std::get_if<float>(&it->second)) return *v;
  impl_->misfit(key, it->second, "float", fmt::format("{}", fallback));
  return fallback;
}

std::string Store::get_string(std::string_view key, std::string_view fallback) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return std::string(fallback);
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  impl_->misfit(key, it->second, "string", "'" + printable(fallback) + "'");
  return std::string(fallback);
}

bool Store::has_key(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

void Store::set_int(std::string_view key, std::int32_t value) { impl_->write(key, Value{value}); }

void Store::set_float(std::string_view key, float value) { impl_->write(key, Value{value}); }

void Store::set_string(std::string_view key, std::string_view value) { impl_->write(key, Value{std::string(value)}); }

void Store::delete_key(std::string_view key) { impl_->write(key, std::nullopt); }

void Store::delete_all() {
  impl_->values.clear();
  impl_->pending.clear();
  impl_->warned.clear();
  impl_->clear_pending = true;
  impl_->attempt_due = true;
}

void Store::discard_pending() {
  impl_->pending.clear();
  impl_->clear_pending = false;
  impl_->attempt_due = false;
}

bool Store::has_pending() const { return impl_->clear_pending || !impl_->pending.empty(); }

void Store::end_frame() {
  if (impl_->attempt_due) (void)save();
}

bool Store::save() {
  Impl& s = *impl_;
  s.attempt_due = false;
  if (s.mode == Mode::Memory) {
    s.pending.clear();
    s.clear_pending = false;
    ++save_count_;
    return true;
  }
  if (!has_pending()) return true;
  if (s.db == nullptr) {
    s.log->warning(fmt::format("store: progress not saved: {}", s.cannot_save));
    return false;
  }
  if (const int rc = s.commit_pending(); rc != SQLITE_OK) {
    const std::string message = s.errmsg();
    if (sqlite3_get_autocommit(s.db) == 0) (void)Impl::step(s.rollback);
    if ((rc & 0xff) == SQLITE_BUSY && s.waiting_allowed) {
      // The frame that hit the lock waited for it; later frames try once and go on, so a
      // program that holds the lock for minutes does not stall every frame that writes.
      s.waiting_allowed = false;
      sqlite3_busy_timeout(s.db, 0);
    }
    const std::size_t kept = s.pending.size() + (s.clear_pending ? 1 : 0);
    if (!environmental(rc)) {
      s.log->error(fmt::format("store: save failed ({}); {} changes kept for the next save", message, kept));
    } else if (!s.told_not_kept) {
      s.warn_loudly(fmt::format("store: cannot save {} ({}); progress will not be kept until a save succeeds",
                                path_.string(), message));
    } else {
      s.log->warning(fmt::format("store: save failed ({}); {} changes kept for the next save", message, kept));
    }
    return false;
  }
  if (!s.waiting_allowed) {
    s.waiting_allowed = true;
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
  }
  s.told_not_kept = false;
  s.pending.clear();
  s.clear_pending = false;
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
