// Kept copies: the name from the address, the copy made whole under a temporary name and put in
// place (0600, nothing left on failure), and a copy to a new file that never replaces one.
#include "support/KeptCopy.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using vesk::test::TTempDir;

namespace {

// Exercises the life of a kept copy on real files in a temporary folder made anew for each test
// that touches the disk. A download is first copied into the folder under a pending name, and a
// second call then moves it over the kept file; CopyToNewFile goes the other way and refuses a
// name already in use. Results are judged by bytes, permission bits and what the folder holds
// afterwards. ModeOf gives -1 when stat fails, which can't equal a real mode.
int ModeOf(const std::string &Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 ? static_cast<int>(St.st_mode & 0777) : -1;
}

std::vector<std::string> FilesIn(const std::string &Folder) {
  std::vector<std::string> Names;
  for (const auto &E : std::filesystem::directory_iterator(Folder))
    Names.push_back(E.path().filename().string());
  return Names;
}

TEST(KeptCopy, NameFromTheAddress) {
  const std::string A = KeptCopyName("http://example.com/rss");
  EXPECT_EQ(A.size(), 64u + 4u);
  EXPECT_EQ(A.substr(64), ".xml");
  // The first character that is not lower-case hex is the dot at index 64, so all 64 before it are
  // hex digits.
  EXPECT_EQ(A.find_first_not_of("0123456789abcdef"), 64u);
  EXPECT_EQ(A, KeptCopyName("http://example.com/rss"));
  EXPECT_NE(A, KeptCopyName("http://example.com/rss2"));
  // A slash in the name would let an address choose a path outside the folder.
  EXPECT_EQ(KeptCopyName("../../etc/passwd").find('/'), std::string::npos);
}

TEST(KeptCopy, CopiedWholeThenPutInPlace) {
  TTempDir Dir;
  ::umask(022);
  std::string Body;
  // The 26-letter cycle doesn't divide any power-of-two block size, so a dropped or repeated block
  // would shift the letters and fail the comparison.
  for (int I = 0; I < 200000; ++I)
    Body += static_cast<char>('a' + I % 26);
  test::WriteFileBytes(Dir.File("download.dat"), Body);
  test::WriteFileBytes(Dir.File("kept.xml"), "the older copy");
  const std::string Pending = CopyIntoFolder(Dir.File("download.dat"), Dir.Path());
  ASSERT_FALSE(Pending.empty());
  // Under umask 022 a file created with the usual 0666 would end up 0644, so 0600 has to be asked
  // for explicitly.
  EXPECT_EQ(ModeOf(Pending), 0600);
  // The older copy stands until the new one is put in place.
  EXPECT_EQ(test::ReadFileBytes(Dir.File("kept.xml")), "the older copy");
  ASSERT_TRUE(PutInPlace(Pending, Dir.File("kept.xml")));
  EXPECT_EQ(test::ReadFileBytes(Dir.File("kept.xml")), Body);
  EXPECT_EQ(ModeOf(Dir.File("kept.xml")), 0600);
  EXPECT_EQ(::access(Pending.c_str(), F_OK), -1);
}

TEST(KeptCopy, FailuresLeaveNothingBehind) {
  TTempDir Dir;
  test::WriteFileBytes(Dir.File("download.dat"), std::string(100000, 'x'));
  EXPECT_EQ(CopyIntoFolder(Dir.File("absent.dat"), Dir.Path()), "");
  EXPECT_EQ(CopyIntoFolder(Dir.File("download.dat"), Dir.File("no-such-folder")), "");
  // A disk that fills up halfway.
  std::string Pending = "unset";
  // The limit of 4096 bytes is far below the 100000 to copy, so writing fails after the file was
  // begun.
  test::WithFileSizeLimit(4096, [&] { Pending = CopyIntoFolder(Dir.File("download.dat"), Dir.Path()); });
  EXPECT_EQ(Pending, "");
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"download.dat"});
}

TEST(KeptCopy, CopyToANewFileNeverReplacesOne) {
  TTempDir Dir;
  test::WriteFileBytes(Dir.File("kept.xml"), "kept body");
  ASSERT_TRUE(CopyToNewFile(Dir.File("kept.xml"), Dir.File("dl.dat")));
  EXPECT_EQ(test::ReadFileBytes(Dir.File("dl.dat")), "kept body");
  EXPECT_EQ(ModeOf(Dir.File("dl.dat")), 0600);
  test::WriteFileBytes(Dir.File("taken.dat"), "someone else's");
  EXPECT_FALSE(CopyToNewFile(Dir.File("kept.xml"), Dir.File("taken.dat")));
  EXPECT_EQ(test::ReadFileBytes(Dir.File("taken.dat")), "someone else's");
  // The link dangles: an open that followed it would create its target, so the name must count as
  // taken even though nothing is behind it.
  ASSERT_EQ(::symlink(Dir.File("elsewhere").c_str(), Dir.File("link.dat").c_str()), 0);
  EXPECT_FALSE(CopyToNewFile(Dir.File("kept.xml"), Dir.File("link.dat")));
  EXPECT_EQ(::access(Dir.File("elsewhere").c_str(), F_OK), -1);
}

} // namespace
