// The download stage's decisions: the outcome of every request end, the free temporary name,
// and the exclusively created download file (against real files in a private folder).
#include "net/Download.h"

#include "common/TestSupport.h"
#include "support/Support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace vesk;

namespace {

struct TOutcomeCase {
  const char *Name;
  int Status;
  uint16_t Err;
  int64_t FileSize;
  bool Good;
  const char *Message;
};

const TOutcomeCase OutcomeCases[] = {
    {"Ok200WithBody", 200, 0, 10, true, ""},
    {"Ok299WithBody", 299, 0, 1, true, ""},
    {"Ok200EmptyFile", 200, 0, 0, false, "Error downloading file."},
    {"Ok204NoFile", 204, 0, -1, false, ""},
    {"Informational101", 101, 0, 5, false, ""},
    {"StatusZero", 0, 0, -1, false, ""},
    {"Relocation302", 302, 0, 0, false, "Error, cannot download (code 302)"},
    {"Relocation399", 399, 0, 7, false, "Error, cannot download (code 399)"},
    {"NotFound404", 404, 0, 100, false, "Error: Page not found."},
    {"BadRequest400", 400, 0, 100, false, "Error, cannot download (code 400)"},
    {"ProxyAuth407", 407, 0, -1, false, "Error, cannot download (code 407)"},
    {"Server500", 500, 0, 100, false, "Error, cannot download (code 500)"},
    {"Odd999", 999, 0, 100, false, "Error, cannot download (code 999)"},
    {"NetUnreachable", 0, 10051, -1, false, "Service unavailable."},
    {"TimedOut", 0, 10060, -1, false, "Service unavailable."},
    {"Refused", 0, 10061, -1, false, "Service unavailable."},
    {"HostNotFound", 0, 11001, -1, false, "Connection failed."},
    {"NoAddress", 0, 11004, -1, false, "Connection failed."},
    {"Certificate", 0, HttpErr::Certificate, -1, false, "Error, the server's certificate is not trusted."},
    // An error wins over a status and a full file: the body was cut off.
    {"CutOffAfter200", 200, HttpErr::ConnLost, 500, false,
     "Error, the connection closed before the feed was complete."},
    {"Tls", 0, HttpErr::Tls, -1, false, "Error, the secure connection failed."},
    {"Aborted", 0, HttpErr::Aborted, -1, false, "Error, the download was stopped."},
    {"WriteFailed", 200, HttpErr::WriteFailed, 3, false, "Error, the feed could not be written to disk."},
    {"TooLarge", 200, HttpErr::TooLarge, MaxFeedSize, false, "Error, the feed is larger than 256 MB."},
    {"Other", 0, HttpErr::Other, -1, false, "Error, the download failed."},
    // Numbers that are neither the network layer's nor ours stay bare.
    {"UnknownNumber", 0, 1, -1, false, "Error code 1"},
    {"JustBelowOurs", 0, 20000, -1, false, "Error code 20000"},
    {"JustAboveOurs", 0, 20100, -1, false, "Error code 20100"},
    {"LargestNumber", 0, 65535, -1, false, "Error code 65535"},
};

class DownloadOutcomeTest : public ::testing::TestWithParam<TOutcomeCase> {};

TEST_P(DownloadOutcomeTest, GivesTheChainsNextStep) {
  const TOutcomeCase &C = GetParam();
  TDownloadOutcome O = DownloadOutcome(C.Status, C.Err, C.FileSize);
  EXPECT_EQ(O.Good, C.Good);
  EXPECT_EQ(O.Message, C.Message);
  EXPECT_TRUE(O.RestoreControls); // every outcome frees the Download button, 3xx included
  EXPECT_EQ(O.DeleteFile, !C.Good);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DownloadOutcomeTest, ::testing::ValuesIn(OutcomeCases),
                         [](const ::testing::TestParamInfo<TOutcomeCase> &I) { return std::string(I.param.Name); });

// Every number of ours has a sentence in the design's style, the ones a request can end with each
// their own; the sentences the issue fixed stand word for word.
TEST(OwnErrorTextTest, EveryNumberOfOursHasASentence) {
  const std::pair<uint16_t, const char *> Fixed[] = {
      {20001, "Error, the server's certificate is not trusted."},
      {20002, "Error, the secure connection failed."},
      {20003, "Error, the connection closed before the feed was complete."},
      {20004, "Error, the server's answer could not be understood."},
      {20006, "Error, the proxy could not be used."},
      {20007, "Error, the feed could not be written to disk."},
      {20009, "Error, the feed is larger than 256 MB."},
  };
  for (const auto &[Number, Text] : Fixed) {
    ASSERT_NE(OwnErrorText(Number), nullptr) << Number;
    EXPECT_STREQ(OwnErrorText(Number), Text) << Number;
  }
  for (int N = FirstOwnError; N <= LastOwnError; ++N) {
    const std::string Message = DownloadOutcome(0, static_cast<uint16_t>(N), -1).Message;
    EXPECT_EQ(Message.rfind("Error, ", 0), 0u) << N << ": " << Message;
    EXPECT_EQ(Message.back(), '.') << N << ": " << Message;
  }
  // The numbers a request can end with each have an entry of their own, with a sentence unlike the others.
  const uint16_t Raised[] = {HttpErr::Certificate, HttpErr::Tls,   HttpErr::ConnLost,    HttpErr::BadResponse,
                             HttpErr::Aborted,     HttpErr::Proxy, HttpErr::WriteFailed, HttpErr::NameLookup,
                             HttpErr::TooLarge,    HttpErr::Other};
  std::set<std::string> Texts;
  for (uint16_t Number : Raised) {
    const THttpErrText *Entry = std::find_if(OwnErrorTexts, OwnErrorTexts + OwnErrorTextCount,
                                             [&](const THttpErrText &E) { return E.Number == Number; });
    ASSERT_NE(Entry, OwnErrorTexts + OwnErrorTextCount) << Number;
    EXPECT_TRUE(Texts.insert(Entry->Text).second) << Number << " repeats " << Entry->Text;
  }
  EXPECT_EQ(OwnErrorTextCount, Texts.size());
  // A number of ours without an entry takes the general sentence, never a bare number.
  EXPECT_STREQ(OwnErrorText(20050), OwnErrorText(HttpErr::Other));
  // The network layer's numbers are not ours.
  for (uint16_t Number : {uint16_t{10051}, uint16_t{10060}, uint16_t{10061}, uint16_t{11001}, uint16_t{11004},
                          uint16_t{20000}, uint16_t{20100}})
    EXPECT_EQ(OwnErrorText(Number), nullptr) << Number;
}

class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override { TempFolder = FDir.Path() + "/"; }
  test::TTempDir FDir;
  std::string TempFolder;
};

TEST_F(TempFolderTest, NewNameIsFreeAndShaped) {
  const std::string Chars = "Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7Ii8Jj9Kk0Ll1Mm2Nn3Oo4Pp5Qq6Rr7Ss8Tt9UuVvWwXxYyZz";
  int Calls = 0;
  std::string Name = NewTempFileName(TempFolder, [&] { ++Calls; });
  EXPECT_GE(Calls, 1); // waiting messages run on every try
  ASSERT_EQ(Name.size(), TempFolder.size() + 12);
  EXPECT_EQ(Name.compare(0, TempFolder.size(), TempFolder), 0);
  EXPECT_EQ(Name.substr(Name.size() - 4), ".dat");
  for (char Ch : Name.substr(TempFolder.size(), 8))
    EXPECT_NE(Chars.find(Ch), std::string::npos) << Ch;
  struct stat St;
  EXPECT_NE(lstat(Name.c_str(), &St), 0);
  // Nothing is created or reserved.
  EXPECT_NE(NewTempFileName(TempFolder, nullptr), Name);
}

TEST_F(TempFolderTest, FileIsCreatedExclusivelyPrivateAndWritten) {
  std::string Name = FDir.File("a.dat");
  {
    TTempFile F;
    ASSERT_TRUE(F.Create(Name));
    EXPECT_TRUE(F.IsOpen());
    EXPECT_TRUE(F.Write("abc", 3));
    EXPECT_TRUE(F.Write("", 0));
    EXPECT_TRUE(F.Write("def", 3));
    EXPECT_TRUE(F.Close());
    EXPECT_FALSE(F.IsOpen());
    EXPECT_FALSE(F.Write("x", 1)); // closed
  }
  struct stat St;
  ASSERT_EQ(stat(Name.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFileBytes(Name), "abcdef");

  // An existing file is never replaced.
  TTempFile Again;
  EXPECT_FALSE(Again.Create(Name));
  EXPECT_FALSE(Again.IsOpen());
  EXPECT_EQ(test::ReadFileBytes(Name), "abcdef");
}

// The end of a request may use only a file this download made: a name someone else took between
// the choice and the creation leaves nothing to read or delete, and neither does an earlier file.
TEST_F(TempFolderTest, OnlyTheFileThisDownloadMadeIsItsOwn) {
  const std::string Mine = FDir.File("mine.dat"), Theirs = FDir.File("theirs.dat");
  test::WriteFileBytes(Theirs, "<rss>not ours</rss>");
  TTempFile F;
  EXPECT_EQ(OwnDownloadFile(F, Mine), ""); // nothing made yet
  ASSERT_TRUE(F.Create(Mine));
  EXPECT_TRUE(F.Close());
  EXPECT_EQ(OwnDownloadFile(F, Mine), Mine); // kept after the close, for the load stage
  EXPECT_FALSE(F.Create(Theirs));
  EXPECT_EQ(OwnDownloadFile(F, Theirs), "");
  EXPECT_EQ(OwnDownloadFile(F, Mine), ""); // the earlier download's name is not this one's
  EXPECT_EQ(FileSizeOf(OwnDownloadFile(F, Theirs)), -1);
  EXPECT_EQ(DownloadOutcome(200, 0, -1).Good, false);
  EXPECT_EQ(DownloadOutcome(200, 0, -1).Message, "");
  EXPECT_EQ(test::ReadFileBytes(Theirs), "<rss>not ours</rss>");
}

TEST_F(TempFolderTest, LinksAreNeverFollowed) {
  std::string Target = FDir.File("target");
  test::WriteFileBytes(Target, "keep");
  std::string Live = FDir.File("live.dat"), Dangling = FDir.File("dangling.dat");
  ASSERT_EQ(symlink(Target.c_str(), Live.c_str()), 0);
  ASSERT_EQ(symlink(FDir.File("nowhere").c_str(), Dangling.c_str()), 0);
  TTempFile F;
  EXPECT_FALSE(F.Create(Live));
  EXPECT_FALSE(F.Create(Dangling));
  EXPECT_EQ(test::ReadFileBytes(Target), "keep");
  struct stat St;
  EXPECT_NE(stat(FDir.File("nowhere").c_str(), &St), 0);
}

TEST_F(TempFolderTest, MissingFolderFailsCreation) {
  TTempFile F;
  EXPECT_FALSE(F.Create(FDir.File("gone/x.dat")));
  EXPECT_FALSE(F.IsOpen());
}

size_t OpenDescriptors() {
  size_t N = 0;
  for (const auto &E : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)E;
    ++N;
  }
  return N;
}

TEST(TempFile, DestructionClosesTheDescriptor) {
  test::TTempDir Dir;
  size_t Before = OpenDescriptors();
  {
    TTempFile F;
    ASSERT_TRUE(F.Create(Dir.File("d.dat")));
    EXPECT_EQ(OpenDescriptors(), Before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), Before);
}

} // namespace
