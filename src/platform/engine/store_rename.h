#pragma once
// Moving a save that is not a valid store aside, but never while anyone has it open: another
// program (or a second copy of the game) reading or writing it would lose its work to the move.

#include <filesystem>
#include <functional>

namespace pitlane {

// Renames `from` to `to` only if no process, this one included, has `from` open: a write lease
// is granted only then, and holding it across the rename leaves no moment in which another
// program could open the file first. Where the file system grants no leases, /proc is asked
// instead. Returns 0 or the errno; EBUSY when the file is in use, or when anyone opens it while
// the lease is held.
//
// While the lease is held, an open of the file by anyone makes the kernel send this process
// SIGIO, whose default action ends it; SIGIO is ignored for the call and its disposition put
// back afterwards. `while_leased`, when given, runs while the lease is held, just before the
// rename (tests open the file there).
[[nodiscard]] int rename_if_unused(const std::filesystem::path& from, const std::filesystem::path& to,
                                   const std::function<void()>& while_leased = {});

}  // namespace pitlane
