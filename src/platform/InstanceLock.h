// One copy per user: an exclusive, non-blocking lock on "VESKRSSmutex" in the user's runtime
// folder, held until the process ends.
#pragma once

#include <string>

namespace vesk {

enum class TLockResult { Acquired, AlreadyRunning, Failed };

constexpr const char *SMutexError = "Error, cannot create \"mutex\".";
constexpr const char *SAlreadyRunning = "VeskRSS is already running. Cannot continue.";

class TInstanceLock {
public:
  TInstanceLock() = default;
  ~TInstanceLock(); // releases the lock (the process's end does the same)
  TInstanceLock(const TInstanceLock &) = delete;
  TInstanceLock &operator=(const TInstanceLock &) = delete;

  // Folder: where the lock file lives; empty for the default (LockFolder()).
  TLockResult Acquire(const std::string &Folder = std::string());
  bool Held() const { return FFd >= 0; }

  // $XDG_RUNTIME_DIR when set and usable, else a 0700 folder of this user under the temporary
  // folder (UserFolderUnder). Empty on failure.
  static std::string LockFolder();
  // The per-user folder under TempDir: "vesk-<uid>", made 0700 when missing. When that name holds
  // something not to be trusted (a link, not a folder, not ours, any mode but 0700), the first of
  // "vesk-<uid>-1", "vesk-<uid>-2", ... that is or can be made such a folder. Empty on failure.
  static std::string UserFolderUnder(const std::string &TempDir);

private:
  int FFd = -1;
};

} // namespace vesk
