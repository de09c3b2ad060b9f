#pragma once
// The name of a SQLite VFS that reads like the default one but keeps a WAL file's index in this
// process's own memory instead of the shared-memory file beside it. The store uses it only to
// read a save on a disk where nothing can be written, not even the index file, and never writes
// through it: the index ignores other processes, which a writer could not afford.

namespace pitlane {

// Registers the VFS on first use (not as the default); the name stays valid for the process.
[[nodiscard]] const char* private_index_vfs();

}  // namespace pitlane
