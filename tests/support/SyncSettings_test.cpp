// The sync account's keys in the settings file: read with blanks trimmed, an account needs both
// a server and a user, writing one sets both keys and writing none removes the section (the rest
// of the file untouched).
#include "support/SyncSettings.h"

#include "common/TestSupport.h"
#include "support/IniFile.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::ReadFileBytes;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;

TEST(SyncSettings, ReadTable) {
  struct {
    const char *File;
    const char *Server, *User;
    bool Set;
  } const Cases[] = {
      {"", "", "", false},
      {"[Sync]\nServer=https://s/\nUser=u\n", "https://s/", "u", true},
      {"[sync]\nserver=  http://s:8080/tt-rss\t\nUSER= u v \n", "http://s:8080/tt-rss", "u v", true},
      {"[Sync]\nServer=https://s/\n", "https://s/", "", false},
      {"[Sync]\nUser=u\n", "", "u", false},
      {"[Sync]\nServer=   \nUser=u\n", "", "u", false},
  };
  TTempDir Dir;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.File);
    WriteFileBytes(Dir.File("a.ini"), C.File);
    const TSyncLogin Login = ReadSyncSettings(TIniFile(Dir.File("a.ini")).Load());
    EXPECT_EQ(C.Server, Login.Server);
    EXPECT_EQ(C.User, Login.User);
    EXPECT_EQ(C.Set, Login.Set());
  }
}

TEST(SyncSettings, WriteSetsBothKeysAndNoAccountRemovesTheSection) {
  TTempDir Dir;
  const std::string Path = Dir.File("a.ini");
  WriteFileBytes(Path, "[Reader]\nNotify=0\n");
  TIniFile File(Path);
  {
    TIniBatch Batch(File);
    WriteSyncSettings(Batch, {" https://s/ ", "me"});
    Batch.Commit();
  }
  EXPECT_BYTES_EQ("[Reader]\nNotify=0\n[Sync]\nServer=https://s/\nUser=me\n", ReadFileBytes(Path));
  {
    TIniBatch Batch(File);
    WriteSyncSettings(Batch, {"https://s/", ""}); // emptying the user removes the account
    Batch.Commit();
  }
  EXPECT_BYTES_EQ("[Reader]\nNotify=0\n", ReadFileBytes(Path));
}
