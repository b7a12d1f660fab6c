// The sync password kept sealed in a file of its own: it round-trips, the file is 0600 and never
// holds the clear text, another key or a foreign text opens to nothing, an empty password removes
// the file, and a seal without a key writes nothing at all.
#include "platform/SealedSecretFile.h"

#include "common/TestSupport.h"
#include "platform/PasswordSeal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using vesk::test::ReadFileBytes;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;

namespace {

TPasswordSeal FileSeal(const std::string &KeyFile) { return TPasswordSeal(std::make_unique<TKeyFileStore>(KeyFile)); }

// A key store that never answers (no keyring, no writable folder).
class TNoKeyStore : public IKeyStore {
public:
  bool Lookup(std::string &) override { return false; }
  bool Store(const std::string &) override { return false; }
};

bool Exists(const std::string &Path) { return ::access(Path.c_str(), F_OK) == 0; }

} // namespace

TEST(SealedSecretFile, RoundTripSealedAndPrivate) {
  TTempDir Dir;
  TPasswordSeal Seal = FileSeal(Dir.File("seal.key"));
  TSealedSecretFile Secret(Seal, Dir.File("sub/sync.secret"));
  EXPECT_EQ("", Secret.Read()); // none kept yet
  const std::string Password = "pa ss=wörd;\"x";
  ASSERT_TRUE(Secret.Write(Password));
  const std::string Stored = ReadFileBytes(Secret.FileName());
  EXPECT_EQ(std::string::npos, Stored.find("pa ss"));
  EXPECT_TRUE(HasSealedForm(Stored.substr(0, Stored.size() - 1)));
  struct stat St {};
  ASSERT_EQ(0, ::stat(Secret.FileName().c_str(), &St));
  EXPECT_EQ(0600u, St.st_mode & 0777u);
  EXPECT_EQ(Password, Secret.Read());
  // Another run with the same key file opens it too.
  TPasswordSeal Again = FileSeal(Dir.File("seal.key"));
  EXPECT_EQ(Password, TSealedSecretFile(Again, Secret.FileName()).Read());
  // A new password replaces the old one.
  ASSERT_TRUE(Secret.Write("second"));
  EXPECT_EQ("second", Secret.Read());
}

TEST(SealedSecretFile, WhatDoesNotOpenIsNoPassword) {
  TTempDir Dir;
  TPasswordSeal Seal = FileSeal(Dir.File("seal.key"));
  TSealedSecretFile Secret(Seal, Dir.File("sync.secret"));
  ASSERT_TRUE(Secret.Write("secret"));
  TPasswordSeal Other = FileSeal(Dir.File("other.key"));
  EXPECT_EQ("", TSealedSecretFile(Other, Secret.FileName()).Read());
  // Clear text typed into the file is no sealed value of ours.
  WriteFileBytes(Secret.FileName(), "secret\n");
  EXPECT_EQ("", Secret.Read());
}

TEST(SealedSecretFile, EmptyOrRemovedLeavesNoFile) {
  TTempDir Dir;
  TPasswordSeal Seal = FileSeal(Dir.File("seal.key"));
  TSealedSecretFile Secret(Seal, Dir.File("sync.secret"));
  ASSERT_TRUE(Secret.Write("secret"));
  ASSERT_TRUE(Secret.Write(""));
  EXPECT_FALSE(Exists(Secret.FileName()));
  ASSERT_TRUE(Secret.Write("secret"));
  EXPECT_TRUE(Secret.Remove());
  EXPECT_FALSE(Exists(Secret.FileName()));
  EXPECT_TRUE(Secret.Remove()); // already gone
}

TEST(SealedSecretFile, NoKeyWritesNothing) {
  TTempDir Dir;
  TPasswordSeal Seal(std::make_unique<TNoKeyStore>());
  TSealedSecretFile Secret(Seal, Dir.File("sync.secret"));
  EXPECT_FALSE(Secret.Write("secret"));
  EXPECT_FALSE(Exists(Secret.FileName()));
}
