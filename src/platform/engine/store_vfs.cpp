/*
 * Wraps SQLite's default VFS so that file reads, writes and locks still go to it while the WAL
 * index lives on the heap. Registration copies the default VFS and replaces its open call; each
 * open then lays our file object in front of the default's and hands SQLite kMethods. Those
 * forward to the inner file, except the shared-memory and mapping calls, which are answered here.
 * Each open file has its own index, so two connections in this process do not share one either.
 */
#include "platform/engine/store_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace pitlane {

namespace {

constexpr const char* kName = "pitlane-private-index";

// Our file object, with the default VFS's file object right behind it in the same allocation.
struct File {
  sqlite3_file base;  // first: SQLite sees only this
  sqlite3_file* real;
  std::vector<std::unique_ptr<char[]>>* index;  // the WAL index regions, zero-filled when made
};

// Rounded up to a multiple of 16 so the default VFS's object behind it stays aligned: a 24-byte
// File gives (24 + 15) / 16 * 16 = 32.
constexpr std::size_t kHeader = (sizeof(File) + 15) / 16 * 16;

sqlite3_vfs* g_default = nullptr;

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }
const sqlite3_io_methods& io(sqlite3_file* f) { return *real(f)->pMethods; }

int x_close(sqlite3_file* f) {
  const int rc = io(f).xClose(real(f));
  delete self(f)->index;
  self(f)->index = nullptr;
  return rc;
}
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return io(f).xRead(real(f), buf, n, at); }
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) { return io(f).xWrite(real(f), buf, n, at); }
int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return io(f).xTruncate(real(f), size); }
int x_sync(sqlite3_file* f, int flags) { return io(f).xSync(real(f), flags); }
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return io(f).xFileSize(real(f), size); }
int x_lock(sqlite3_file* f, int level) { return io(f).xLock(real(f), level); }
int x_unlock(sqlite3_file* f, int level) { return io(f).xUnlock(real(f), level); }
int x_check_reserved(sqlite3_file* f, int* out) { return io(f).xCheckReservedLock(real(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return io(f).xFileControl(real(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return io(f).xSectorSize(real(f)); }
int x_device(sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); }

int x_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  auto& index = *self(f)->index;
  const auto at = static_cast<std::size_t>(page);
  // A slot within range can still be null: asking for page 2 of an empty index makes three entries
  // and fills only the last.
  if (at >= index.size() || !index[at]) {
    // A null region with SQLITE_OK tells SQLite that it does not exist yet.
    if (extend == 0) {
      *out = nullptr;
      return SQLITE_OK;
    }
    if (at >= index.size()) index.resize(at + 1);
    // Each region is its own allocation because SQLite keeps the pointer: growing the vector moves
    // the owners, not the bytes.
    index[at] = std::make_unique<char[]>(static_cast<std::size_t>(size));
  }
  *out = index[at].get();
  return SQLITE_OK;
}
int x_shm_lock(sqlite3_file*, int, int, int) { return SQLITE_OK; }  // nobody else sees this index
void x_shm_barrier(sqlite3_file*) { std::atomic_thread_fence(std::memory_order_seq_cst); }
int x_shm_unmap(sqlite3_file* f, int) {
  self(f)->index->clear();
  return SQLITE_OK;
}
int x_fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;  // no memory mapping: SQLite reads instead
  return SQLITE_OK;
}
int x_unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 is what lets SQLite call the shared-memory and fetch methods; the entries are
// positional.
const sqlite3_io_methods kMethods = {
    3,          x_close,       x_read,           x_write,        x_truncate,    x_sync,   x_file_size,
    x_lock,     x_unlock,      x_check_reserved, x_file_control, x_sector_size, x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap,      x_fetch,        x_unfetch};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  File* f = self(file);
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeader);
  f->index = nullptr;
  const int rc = g_default->xOpen(g_default, name, f->real, flags, out_flags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open, so the inner file's
  // methods decide here, not rc: x_close then closes the inner file and frees the index.
  if (f->real->pMethods != nullptr) {
    f->index = new std::vector<std::unique_ptr<char[]>>();
    f->base.pMethods = &kMethods;
  }
  return rc;
}

sqlite3_vfs g_vfs;

}  // namespace

const char* private_index_vfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_default = sqlite3_vfs_find(nullptr);
    g_vfs = *g_default;
    g_vfs.pNext = nullptr;
    g_vfs.zName = kName;
    g_vfs.szOsFile = static_cast<int>(kHeader) + g_default->szOsFile;
    g_vfs.xOpen = x_open;
    sqlite3_vfs_register(&g_vfs, 0);
  });
  return kName;
}

}  // namespace pitlane
