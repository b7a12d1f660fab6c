#include "platform/InstanceLock.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

// A folder of this user's that nobody else may write to. Strict: a link, another owner or any
// mode but 0700 is never trusted.
bool PrivateFolder(const std::string &Path, bool RequireExactly0700) {
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0)
    return false;
  if (!S_ISDIR(St.st_mode) || St.st_uid != getuid())
    return false;
  return !RequireExactly0700 || (St.st_mode & 07777) == 0700;
}

// How many names after "vesk-<uid>" a start tries when others were planted first.
constexpr int SMaxFolderTries = 100;

} // namespace

TInstanceLock::~TInstanceLock() {
  if (FFd >= 0)
    ::close(FFd); // closing the last descriptor releases the lock
}

std::string TInstanceLock::UserFolderUnder(const std::string &TempDir) {
  std::string Base = TempDir;
  if (Base.empty())
    return {};
  if (Base.back() != '/')
    Base += '/';
  Base += "vesk-" + std::to_string(getuid());
  // The temporary folder is shared: what someone else put under the name first is passed over,
  // never used. Every copy of this user walks the same names and stops at the same first private
  // folder, so the single-copy rule holds there.
  for (int Try = 0; Try < SMaxFolderTries; ++Try) {
    const std::string Folder = Try == 0 ? Base : Base + "-" + std::to_string(Try);
    if (mkdir(Folder.c_str(), 0700) == 0)
      chmod(Folder.c_str(), 0700); // whatever the umask took away
    else if (errno != EEXIST)
      return {};
    if (PrivateFolder(Folder, true))
      return Folder;
  }
  return {};
}

std::string TInstanceLock::LockFolder() {
  const char *Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (Runtime && Runtime[0] == '/' && PrivateFolder(Runtime, false))
    return Runtime;
  return UserFolderUnder(g_get_tmp_dir());
}

TLockResult TInstanceLock::Acquire(const std::string &Folder) {
  if (FFd >= 0)
    return TLockResult::Acquired;
  std::string Dir = Folder.empty() ? LockFolder() : Folder;
  if (Dir.empty())
    return TLockResult::Failed;
  std::string Path = Dir + (Dir.back() == '/' ? "" : "/") + "VESKRSSmutex";
  // Close-on-exec: a child process must not inherit (and so outlive us with) the lock.
  int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0)
    return TLockResult::Failed;
  if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    int Err = errno;
    ::close(Fd);
    return Err == EWOULDBLOCK ? TLockResult::AlreadyRunning : TLockResult::Failed;
  }
  FFd = Fd;
  return TLockResult::Acquired;
}

} // namespace vesk
