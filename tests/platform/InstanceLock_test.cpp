// The single-copy lock: a second process is turned away while the first holds the lock, and
// gets it once the first has let go or died; the fallback folder refuses what it does not own.
#include "platform/InstanceLock.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>

using namespace vesk;

namespace {

// Runs Acquire in a child process; gives the child's result.
TLockResult AcquireInChild(const std::string &Folder) {
  pid_t Pid = fork();
  if (Pid == 0) {
    TInstanceLock L;
    _exit(static_cast<int>(L.Acquire(Folder)));
  }
  int Status = 0;
  waitpid(Pid, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status));
  return static_cast<TLockResult>(WEXITSTATUS(Status));
}

TEST(InstanceLock, SecondProcessIsTurnedAwayUntilTheFirstLetsGo) {
  test::TTempDir Dir;
  {
    TInstanceLock First;
    ASSERT_EQ(First.Acquire(Dir.Path()), TLockResult::Acquired);
    EXPECT_TRUE(First.Held());
    EXPECT_EQ(AcquireInChild(Dir.Path()), TLockResult::AlreadyRunning);
    EXPECT_EQ(AcquireInChild(Dir.Path()), TLockResult::AlreadyRunning);
    // Another lock object in the same process is a second copy as well.
    TInstanceLock Second;
    EXPECT_EQ(Second.Acquire(Dir.Path()), TLockResult::AlreadyRunning);
    EXPECT_FALSE(Second.Held());
  }
  EXPECT_EQ(AcquireInChild(Dir.Path()), TLockResult::Acquired);
  struct stat St;
  ASSERT_EQ(lstat(Dir.File("VESKRSSmutex").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

TEST(InstanceLock, LockGoesWithADeadProcess) {
  test::TTempDir Dir;
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  pid_t Pid = fork();
  if (Pid == 0) {
    TInstanceLock L;
    char R = L.Acquire(Dir.Path()) == TLockResult::Acquired ? 'y' : 'n';
    (void)!write(Ready[1], &R, 1);
    pause(); // held until killed
    _exit(0);
  }
  char R = 0;
  ASSERT_EQ(read(Ready[0], &R, 1), 1);
  ASSERT_EQ(R, 'y');
  TInstanceLock Mine;
  EXPECT_EQ(Mine.Acquire(Dir.Path()), TLockResult::AlreadyRunning);
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
  EXPECT_EQ(Mine.Acquire(Dir.Path()), TLockResult::Acquired);
  close(Ready[0]);
  close(Ready[1]);
}

TEST(InstanceLock, ChildProgramsDoNotInheritTheLock) {
  test::TTempDir Dir;
  auto L = std::make_unique<TInstanceLock>();
  ASSERT_EQ(L->Acquire(Dir.Path()), TLockResult::Acquired);
  int Exec[2]; // closes on exec, so the parent knows when the child program runs
  ASSERT_EQ(pipe2(Exec, O_CLOEXEC), 0);
  pid_t Pid = fork();
  if (Pid == 0) {
    execl("/bin/sleep", "sleep", "5", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(Exec[1]);
  char C;
  EXPECT_EQ(read(Exec[0], &C, 1), 0);
  close(Exec[0]);
  L.reset();
  EXPECT_EQ(AcquireInChild(Dir.Path()), TLockResult::Acquired); // the running program holds nothing
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
}

TEST(InstanceLock, LinkInPlaceOfTheLockFileFails) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("elsewhere"), "");
  ASSERT_EQ(symlink(Dir.File("elsewhere").c_str(), Dir.File("VESKRSSmutex").c_str()), 0);
  TInstanceLock L;
  EXPECT_EQ(L.Acquire(Dir.Path()), TLockResult::Failed);
  TInstanceLock M;
  EXPECT_EQ(M.Acquire(Dir.File("missing-folder")), TLockResult::Failed);
}

TEST(InstanceLock, UserFolderUnderTheTemporaryFolder) {
  test::TTempDir Tmp;
  std::string Own = Tmp.Path() + "/vesk-" + std::to_string(getuid());
  EXPECT_EQ(TInstanceLock::UserFolderUnder(Tmp.Path()), Own);
  struct stat St;
  ASSERT_EQ(lstat(Own.c_str(), &St), 0);
  EXPECT_TRUE(S_ISDIR(St.st_mode));
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  EXPECT_EQ(TInstanceLock::UserFolderUnder(Tmp.Path() + "/"), Own); // again: the folder is reused
}

// What someone else put under the name first is never trusted, nor does it stop the start: the
// lock goes to the next private folder of this user, the same one for every copy.
TEST(InstanceLock, PlantedFolderIsPassedOverNotTrusted) {
  const std::string Uid = std::to_string(getuid());
  struct TCase {
    const char *What;
    std::function<bool(const std::string &Name, const std::string &Elsewhere)> Plant;
  };
  const TCase Cases[] = {
      {"open to others",
       [](const std::string &N, const std::string &) {
         return mkdir(N.c_str(), 0777) == 0 && chmod(N.c_str(), 0777) == 0;
       }},
      {"not 0700", [](const std::string &N,
                      const std::string &) { return mkdir(N.c_str(), 0750) == 0 && chmod(N.c_str(), 0750) == 0; }},
      {"a link", [](const std::string &N, const std::string &E) { return symlink(E.c_str(), N.c_str()) == 0; }},
      {"a file",
       [](const std::string &N, const std::string &) {
         test::WriteFileBytes(N, "");
         return true;
       }},
      {"another owner",
       [](const std::string &N, const std::string &) {
         return mkdir(N.c_str(), 0700) == 0 && chown(N.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.What);
    // Only root can give a folder away; other users check the same rule through the mode cases.
    if (getuid() != 0 && std::string(C.What) == "another owner")
      continue;
    test::TTempDir Tmp, Elsewhere;
    const std::string Planted = Tmp.Path() + "/vesk-" + Uid;
    ASSERT_TRUE(C.Plant(Planted, Elsewhere.Path()));
    struct stat Before;
    ASSERT_EQ(lstat(Planted.c_str(), &Before), 0);

    const std::string Folder = TInstanceLock::UserFolderUnder(Tmp.Path());
    ASSERT_FALSE(Folder.empty()) << "the start was blocked";
    EXPECT_NE(Folder, Planted);
    EXPECT_EQ(Folder.rfind(Tmp.Path() + "/vesk-" + Uid, 0), 0u) << Folder;
    struct stat St;
    ASSERT_EQ(lstat(Folder.c_str(), &St), 0);
    EXPECT_TRUE(S_ISDIR(St.st_mode));
    EXPECT_EQ(St.st_uid, getuid());
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    EXPECT_EQ(TInstanceLock::UserFolderUnder(Tmp.Path()), Folder); // every copy finds the same one

    // The planted thing is left as it was, and nothing was made inside it.
    struct stat After;
    ASSERT_EQ(lstat(Planted.c_str(), &After), 0);
    EXPECT_EQ(After.st_mode, Before.st_mode);
    EXPECT_EQ(After.st_uid, Before.st_uid);
    EXPECT_TRUE(std::filesystem::is_empty(Elsewhere.Path()));

    // The single-copy rule holds in the folder found.
    TInstanceLock First;
    ASSERT_EQ(First.Acquire(Folder), TLockResult::Acquired);
    EXPECT_EQ(AcquireInChild(TInstanceLock::UserFolderUnder(Tmp.Path())), TLockResult::AlreadyRunning);
  }
}

TEST(InstanceLock, RuntimeFolderPreferred) {
  test::TTempDir Run;
  const char *Saved = std::getenv("XDG_RUNTIME_DIR");
  std::string Keep = Saved ? Saved : "";
  setenv("XDG_RUNTIME_DIR", Run.Path().c_str(), 1);
  EXPECT_EQ(TInstanceLock::LockFolder(), Run.Path());
  setenv("XDG_RUNTIME_DIR", "relative/path", 1);
  EXPECT_NE(TInstanceLock::LockFolder(), "relative/path");
  EXPECT_FALSE(TInstanceLock::LockFolder().empty());
  if (Saved)
    setenv("XDG_RUNTIME_DIR", Keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
