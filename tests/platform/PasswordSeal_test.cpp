// The sealed proxy password: round trips through the key-file store, clear-text fallback only for
// values not of the sealed form, keys that persist between runs, and the Secret Service store against a private
// gnome-keyring-daemon on a private session bus (the test re-runs this program under
// dbus-run-session; it is skipped, with the reason printed, only when the bus or the daemon can't be
// started; once the daemon answers on the bus, any failure of ours is a failure).
#include "platform/PasswordSeal.h"

#include "common/PrivateKeyring.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using vesk::test::ReadFileBytes;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;
using vesk::test::RunUnderPrivateKeyring;
using vesk::test::TKeyringRun;

namespace {

// The user's data folder points into a temporary folder before GLib first reads it.
TTempDir &DataHome() {
  static TTempDir Dir;
  return Dir;
}
const bool DataHomeSet = [] {
  g_setenv("XDG_DATA_HOME", (DataHome().Path() + "/share").c_str(), TRUE);
  return true;
}();

std::unique_ptr<TPasswordSeal> FileSeal(const std::string &KeyFile) {
  return std::make_unique<TPasswordSeal>(std::make_unique<TKeyFileStore>(KeyFile));
}

unsigned ModeOf(const std::string &Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 ? St.st_mode & 0777u : 0xFFFFu;
}

} // namespace

TEST(PasswordSeal, KeyFileInTheUserDataFolder) {
  ASSERT_TRUE(DataHomeSet);
  EXPECT_EQ(DataHome().Path() + "/share/Vesk/VeskRSS/seal.key", SealKeyFileName());
  EXPECT_EQ(0700u, ModeOf(DataHome().Path() + "/share/Vesk/VeskRSS"));
}

TEST(PasswordSeal, RoundTripThroughKeyFile) {
  TTempDir Dir;
  const std::string KeyFile = Dir.File("a/b/seal.key");
  auto Seal = FileSeal(KeyFile);
  const std::string Passwords[] = {"hunter2", " spaced ", "caf\xC3\xA9", std::string(300, 'p'), "x=y"};
  for (const std::string &P : Passwords) {
    std::string Sealed;
    ASSERT_TRUE(Seal->Seal(P, Sealed));
    EXPECT_TRUE(std::regex_match(Sealed, std::regex("[A-Za-z0-9+/]+=*"))) << Sealed;
    EXPECT_EQ(std::string::npos, Sealed.find(P));
    EXPECT_EQ(P, Seal->Unseal(Sealed));
    std::string Again;
    ASSERT_TRUE(Seal->Seal(P, Again));
    EXPECT_NE(Sealed, Again); // a fresh nonce each time
  }
  EXPECT_EQ(0600u, ModeOf(KeyFile));
  EXPECT_EQ(0700u, ModeOf(Dir.File("a/b")));
  EXPECT_EQ(std::string::npos, ReadFileBytes(KeyFile).find("hunter2"));
}

TEST(PasswordSeal, EmptyStaysEmptyWithoutMakingAKey) {
  TTempDir Dir;
  auto Seal = FileSeal(Dir.File("seal.key"));
  std::string Sealed = "x";
  ASSERT_TRUE(Seal->Seal("", Sealed));
  EXPECT_EQ("", Sealed);
  EXPECT_EQ("", Seal->Unseal(""));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("seal.key")));
}

TEST(PasswordSeal, OnlyValuesNotOfTheSealedFormAreClearPasswords) {
  TTempDir Dir;
  auto Seal = FileSeal(Dir.File("seal.key"));
  std::string Sealed;
  ASSERT_TRUE(Seal->Seal("secret", Sealed));
  std::string Tampered = Sealed;
  Tampered[Tampered.size() / 2] = Tampered[Tampered.size() / 2] == 'A' ? 'B' : 'A';
  const std::string Clear[] = {
      "hunter2",          // typed in by hand
      "aGVsbG8gd29ybGQ=", // Base64, too short for a box
      Sealed + "\n",      // not strict Base64
  };
  for (const std::string &C : Clear) {
    EXPECT_FALSE(HasSealedForm(C)) << C;
    EXPECT_EQ(C, Seal->Unseal(C)) << C;
  }
  // Sealed values that don't open here stand for no password (the settings keep them as stored).
  const std::string Unopened[] = {
      "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB", // long enough, no box
      Tampered,                                                           // a box that fails its check
      Sealed.substr(0, Sealed.size() - 4),                                // cut short
  };
  for (const std::string &U : Unopened) {
    EXPECT_TRUE(HasSealedForm(U)) << U;
    EXPECT_EQ("", Seal->Unseal(U)) << U;
  }
  EXPECT_TRUE(HasSealedForm(Sealed));
  EXPECT_EQ("secret", Seal->Unseal(Sealed));
}

TEST(PasswordSeal, KeyPersistsAndIsPerUser) {
  TTempDir Dir;
  std::string Sealed;
  ASSERT_TRUE(FileSeal(Dir.File("user1.key"))->Seal("secret", Sealed));
  // A later run with the same key file opens it.
  EXPECT_EQ("secret", FileSeal(Dir.File("user1.key"))->Unseal(Sealed));
  // Another key (another user) does not: no password comes of it, and no key is made just for
  // reading.
  EXPECT_EQ("", FileSeal(Dir.File("user2.key"))->Unseal(Sealed));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("user2.key")));
}

TEST(PasswordSeal, DamagedKeyFileIsReplaced) {
  TTempDir Dir;
  const std::string KeyFile = Dir.File("seal.key");
  WriteFileBytes(KeyFile, "c2hvcnQ=\n"); // a key of the wrong length
  TKeyFileStore Store(KeyFile);
  std::string Key;
  EXPECT_FALSE(Store.Lookup(Key));
  auto Seal = FileSeal(KeyFile);
  std::string Sealed;
  ASSERT_TRUE(Seal->Seal("pw", Sealed));
  EXPECT_TRUE(Store.Lookup(Key));
  EXPECT_EQ(32u, Key.size());
  EXPECT_EQ("pw", FileSeal(KeyFile)->Unseal(Sealed));
}

TEST(PasswordSeal, NoStoreRefusesToSeal) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("file"), "x");
  // The key file's folder is a file: no key can be kept, so nothing is sealed (never written in clear).
  auto Seal = FileSeal(Dir.File("file") + "/seal.key");
  std::string Sealed;
  EXPECT_FALSE(Seal->Seal("pw", Sealed));
  auto Nowhere = FileSeal("");
  EXPECT_FALSE(Nowhere->Seal("pw", Sealed));
  EXPECT_EQ("pw", Nowhere->Unseal("pw"));
}

TEST(PasswordSeal, UserStoreWithoutServiceUsesKeyFile) {
  TTempDir Dir;
  TPasswordSeal Seal(std::make_unique<TUserKeyStore>(nullptr, std::make_unique<TKeyFileStore>(Dir.File("k"))));
  std::string Sealed;
  ASSERT_TRUE(Seal.Seal("pw", Sealed));
  EXPECT_TRUE(std::filesystem::exists(Dir.File("k")));
  EXPECT_EQ("pw", FileSeal(Dir.File("k"))->Unseal(Sealed));
}

TEST(PasswordSeal, UserStoreFallsBackWhenNoServiceAnswers) {
  TTempDir Dir;
  // No session bus known: the service is not asked (nor a bus daemon started), the key file serves.
  std::string OldBus = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  std::string OldRuntime = g_getenv("XDG_RUNTIME_DIR") ? g_getenv("XDG_RUNTIME_DIR") : "";
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  g_setenv("XDG_RUNTIME_DIR", Dir.Path().c_str(), TRUE);
  std::string Key;
  bool Found = true;
  EXPECT_FALSE(TSecretServiceStore().Query(Key, Found));
  EXPECT_FALSE(Found);
  TPasswordSeal Seal(std::make_unique<TUserKeyStore>(std::make_unique<TSecretServiceStore>(),
                                                     std::make_unique<TKeyFileStore>(Dir.File("k"))));
  std::string Sealed;
  EXPECT_TRUE(Seal.Seal("pw", Sealed));
  EXPECT_TRUE(std::filesystem::exists(Dir.File("k")));
  EXPECT_EQ("pw", Seal.Unseal(Sealed));
  if (!OldBus.empty())
    g_setenv("DBUS_SESSION_BUS_ADDRESS", OldBus.c_str(), TRUE);
  if (OldRuntime.empty())
    g_unsetenv("XDG_RUNTIME_DIR");
  else
    g_setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), TRUE);
}

// Runs inside the private session bus started by SecretService.KeyLivesInTheService.
TEST(SecretServiceChild, DISABLED_InsidePrivateBus) {
  const char *Folder = std::getenv("VESK_SEAL_TEST_DIR");
  ASSERT_NE(nullptr, Folder);
  const std::string KeyFile = std::string(Folder) + "/seal.key";
  // The daemon already answered on the bus before this ran: not being able to ask it is our fault.
  TSecretServiceStore Probe;
  std::string Key;
  bool Found = true;
  ASSERT_TRUE(Probe.Query(Key, Found)) << "the Secret Service answers on the bus, but not to the store";
  EXPECT_FALSE(Found);

  // A key kept in the file while no service answered...
  std::string Sealed1;
  ASSERT_TRUE(FileSeal(KeyFile)->Seal("first", Sealed1));
  ASSERT_TRUE(std::filesystem::exists(KeyFile));
  // ...moves into the service once one answers, and the file goes.
  auto NewUserSeal = [&] {
    return std::make_unique<TPasswordSeal>(std::make_unique<TUserKeyStore>(std::make_unique<TSecretServiceStore>(),
                                                                           std::make_unique<TKeyFileStore>(KeyFile)));
  };
  EXPECT_EQ("first", NewUserSeal()->Unseal(Sealed1));
  EXPECT_FALSE(std::filesystem::exists(KeyFile));
  ASSERT_TRUE(Probe.Query(Key, Found));
  EXPECT_TRUE(Found);
  EXPECT_EQ(32u, Key.size());

  // From now on the key comes from the service only.
  std::string Sealed2;
  ASSERT_TRUE(NewUserSeal()->Seal("second", Sealed2));
  EXPECT_FALSE(std::filesystem::exists(KeyFile));
  auto Later = NewUserSeal();
  EXPECT_EQ("first", Later->Unseal(Sealed1));
  EXPECT_EQ("second", Later->Unseal(Sealed2));
  EXPECT_EQ("", FileSeal(std::string(Folder) + "/other.key")->Unseal(Sealed2)); // another key: no password
}

TEST(SecretService, KeyLivesInTheService) {
  TTempDir Dir;
  const TKeyringRun Run = RunUnderPrivateKeyring("SecretServiceChild.*", Dir, "VESK_SEAL_TEST_DIR");
  if (Run.Skipped)
    GTEST_SKIP() << Run.Why;
  EXPECT_TRUE(Run.Passed) << Run.Output;
  EXPECT_NE(std::string::npos, Run.Output.find("[  PASSED  ] 1 test")) << Run.Output;
}
