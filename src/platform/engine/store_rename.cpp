#include "platform/engine/store_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace pitlane {

namespace {

// Whether any open descriptor other than `own` refers to the file `own` has open, found by
// walking /proc. Used only where the file system grants no leases.
bool open_elsewhere_by_proc(int own) {
  struct stat mine {};
  if (::fstat(own, &mine) != 0) return true;
  const std::string own_link = fmt::format("/proc/{}/fd/{}", ::getpid(), own);
  std::error_code ec;
  for (std::filesystem::directory_iterator p("/proc", ec), end; !ec && p != end; p.increment(ec)) {
    std::error_code fd_ec;
    for (std::filesystem::directory_iterator fd(p->path() / "fd", fd_ec), fd_end; !fd_ec && fd != fd_end;
         fd.increment(fd_ec)) {
      struct stat st {};
      if (fd->path() == own_link || ::stat(fd->path().c_str(), &st) != 0) continue;
      if (st.st_dev == mine.st_dev && st.st_ino == mine.st_ino) return true;
    }
  }
  return false;
}

}  // namespace

int rename_if_unused(const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::function<void()>& while_leased) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  // Another program opening the file while the lease is held makes the kernel send SIGIO,
  // whose default action ends the process. The lease lasts a rename; ignore it for that long.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGIO, &ignore, &before);
  int err = 0;
  bool leased = false;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    leased = true;
  } else if (errno == EAGAIN || (errno == EINVAL && open_elsewhere_by_proc(fd))) {
    err = EBUSY;  // EINVAL: this file system grants no leases, so /proc is asked instead
  } else if (errno != EINVAL) {
    err = errno;  // EACCES: not our file; leave it where it is
  }
  if (leased && while_leased) while_leased();
  // An open by anyone since the lease was granted starts breaking it, and the lease then reads
  // as what it is being broken to: that program is about to have the file, so it stays.
  if (leased && ::fcntl(fd, F_GETLEASE) != F_WRLCK) err = EBUSY;
  if (err == 0 && ::rename(from.c_str(), to.c_str()) != 0) err = errno;
  if (leased) (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  ::sigaction(SIGIO, &before, nullptr);
  return err;
}

}  // namespace pitlane
