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

// A folder of this user's that nobody else may write to.
bool PrivateFolder(const std::string &Path, bool RequireNoGroupOrOther) {
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0) return false;
  if (!S_ISDIR(St.st_mode) || St.st_uid != getuid()) return false;
  return !RequireNoGroupOrOther || (St.st_mode & 077) == 0;
}

} // namespace

TInstanceLock::~TInstanceLock() {
  if (FFd >= 0) ::close(FFd); // closing the last descriptor releases the lock
}

std::string TInstanceLock::UserFolderUnder(const std::string &TempDir) {
  std::string Folder = TempDir;
  if (Folder.empty()) return {};
  if (Folder.back() != '/') Folder += '/';
  Folder += "vesk-" + std::to_string(getuid());
  if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // The temporary folder is shared: a name planted by someone else must not be used.
  return PrivateFolder(Folder, true) ? Folder : std::string();
}

std::string TInstanceLock::LockFolder() {
  const char *Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (Runtime && Runtime[0] == '/' && PrivateFolder(Runtime, false)) return Runtime;
  return UserFolderUnder(g_get_tmp_dir());
}

TLockResult TInstanceLock::Acquire(const std::string &Folder) {
  if (FFd >= 0) return TLockResult::Acquired;
  std::string Dir = Folder.empty() ? LockFolder() : Folder;
  if (Dir.empty()) return TLockResult::Failed;
  std::string Path = Dir + (Dir.back() == '/' ? "" : "/") + "VESKRSSmutex";
  // Close-on-exec: a child process must not inherit (and so outlive us with) the lock.
  int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return TLockResult::Failed;
  if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    int Err = errno;
    ::close(Fd);
    return Err == EWOULDBLOCK ? TLockResult::AlreadyRunning : TLockResult::Failed;
  }
  FFd = Fd;
  return TLockResult::Acquired;
}

} // namespace vesk
