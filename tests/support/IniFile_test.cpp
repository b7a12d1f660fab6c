// The INI store: reads over a table of file texts, integers and booleans, the exact bytes the
// writes produce, value round trips, refused values, and failed writes that must leave the
// previous file as it was. Files live in a fresh temporary folder per test.
#include "support/IniFile.h"

#include "common/TestSupport.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <sys/stat.h>

using namespace vesk;
using vesk::test::ReadFileBytes;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;

namespace {

struct TReadCase {
  const char *Name;
  std::string Text;
  const char *Section;
  const char *Key;
  bool Found;
  std::string Value;
};

std::vector<std::string> FilesIn(const std::string &Folder) {
  std::vector<std::string> Out;
  for (const auto &E : std::filesystem::directory_iterator(Folder))
    Out.push_back(E.path().filename().string());
  return Out;
}

} // namespace

TEST(IniText, ReadsTable) {
  const std::string Long(3000, 'x');
  // 2046 ASCII bytes, then a two-byte character straddling the 2047 limit.
  const std::string Straddle = std::string(2046, 'a') + "\xC3\xA9" + "b";
  const TReadCase Cases[] = {
      {"plain", "[S]\nK=v\n", "S", "K", true, "v"},
      {"section name any case", "[Proxy]\nPort=80\n", "pROXY", "Port", true, "80"},
      {"key name any case", "[Proxy]\nPort=80\n", "Proxy", "PORT", true, "80"},
      {"blanks around name and value", "[S]\n  K \t=  v w \t\n", "S", "K", true, "v w"},
      {"blanks inside brackets", "[ S ]\nK=v\n", "S", "K", true, "v"},
      {"one pair of double quotes removed", "[S]\nK=\" v \"\n", "S", "K", true, " v "},
      {"only the outer pair", "[S]\nK=\"\"v\"\"\n", "S", "K", true, "\"v\""},
      {"unbalanced quote kept", "[S]\nK=\"v\n", "S", "K", true, "\"v"},
      {"single quotes kept", "[S]\nK='v'\n", "S", "K", true, "'v'"},
      {"lone quote kept", "[S]\nK=\"\n", "S", "K", true, "\""},
      {"equals sign in value", "[S]\nK=a=b\n", "S", "K", true, "a=b"},
      {"empty value is present", "[S]\nK=\n", "S", "K", true, ""},
      {"CRLF line ends", "[S]\r\nK=v\r\nL=w\r\n", "S", "L", true, "w"},
      {"no final line end", "[S]\nK=v", "S", "K", true, "v"},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", true, "v"},
      {"UTF-8 text", "[S]\nK=caf\xC3\xA9\n", "S", "K", true, "caf\xC3\xA9"},
      {"first of two keys", "[S]\nK=1\nK=2\n", "S", "K", true, "1"},
      {"key in a repeated section", "[S]\nA=1\n[T]\nB=2\n[S]\nK=3\n", "S", "K", true, "3"},
      {"key of another section", "[S]\nA=1\n[T]\nK=2\n", "S", "K", false, ""},
      {"key before any section", "K=v\n[S]\nA=1\n", "S", "K", false, ""},
      {"comment line", "[S]\n;K=v\n", "S", "K", false, ""},
      {"line without equals sign", "[S]\nK\n", "S", "K", false, ""},
      {"absent section", "[S]\nK=v\n", "T", "K", false, ""},
      {"empty file", "", "S", "K", false, ""},
      {"cut at 2047 bytes", "[S]\nK=" + Long + "\n", "S", "K", true, std::string(2047, 'x')},
      {"cut before a split character", "[S]\nK=" + Straddle + "\n", "S", "K", true, std::string(2046, 'a')},
  };
  for (const TReadCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TIniText Ini(C.Text);
    std::string Value = "unchanged";
    EXPECT_EQ(C.Found, Ini.Find(C.Section, C.Key, Value));
    if (C.Found) {
      EXPECT_BYTES_EQ(C.Value, Value);
    }
    EXPECT_EQ(C.Found ? C.Value : std::string("dflt"), Ini.ReadString(C.Section, C.Key, "dflt"));
  }
}

TEST(IniText, IntegersAndBooleans) {
  struct TCase {
    const char *Text;
    int Integer; // with default 77
    bool IsInteger;
  };
  const TCase Cases[] = {
      {"12", 12, true},
      {"-5", -5, true},
      {"+7", 7, true},
      {"0", 0, true},
      {"0x1F", 31, true},
      {"0X1f", 31, true},
      {"0xFFFFFFFF", -1, true},
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
      {"2147483648", 77, false},
      {"0x100000000", 77, false},
      {"12abc", 77, false},
      {"abc", 77, false},
      {"", 77, false},
      {"0x", 77, false},
      {"1.5", 77, false},
      {"-", 77, false},
      {"0xG", 77, false},
      {"\" 5\"", 77, false},
      {"  9  ", 9, true},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Text);
    TIniText Ini(std::string("[S]\nK=") + C.Text + "\n");
    EXPECT_EQ(C.Integer, Ini.ReadInteger("S", "K", 77));
    // Booleans: any non-zero integer is true, text that is no integer gives the default.
    bool Expected = C.IsInteger ? C.Integer != 0 : true;
    EXPECT_EQ(Expected, Ini.ReadBool("S", "K", true));
    EXPECT_EQ(C.IsInteger ? C.Integer != 0 : false, Ini.ReadBool("S", "K", false));
  }
  TIniText Empty("");
  EXPECT_EQ(100, Empty.ReadInteger("Positions", "MainX", 100));
  EXPECT_TRUE(Empty.ReadBool("Proxy", "Autodetect", true));
}

TEST(IniText, SectionPresentOnlyWithAKey) {
  TIniText Ini("[Empty]\n\n[Commented]\n;x=1\n[NoEquals]\nabc\n[Full]\nK=\n");
  EXPECT_FALSE(Ini.SectionExists("Empty"));
  EXPECT_FALSE(Ini.SectionExists("Commented"));
  EXPECT_FALSE(Ini.SectionExists("NoEquals"));
  EXPECT_TRUE(Ini.SectionExists("full"));
  EXPECT_FALSE(Ini.SectionExists("Missing"));
  EXPECT_EQ(std::vector<std::string>{"Full"}, Ini.Sections());
}

TEST(IniText, ParsesAnyBytesAndRewritesThemStably) {
  std::mt19937 Random(4711);
  const char Alphabet[] = "[]=;\"\r\n \tabAB\xC3\xA9\x00";
  for (int Round = 0; Round < 500; ++Round) {
    std::string Bytes;
    size_t Len = Random() % 80;
    for (size_t I = 0; I < Len; ++I)
      Bytes += Alphabet[Random() % (sizeof Alphabet - 1)];
    TIniText First(Bytes);
    TIniText Second(First.Text());
    ASSERT_EQ(First.Text(), Second.Text()) << "round " << Round;
    ASSERT_EQ(First.Sections(), Second.Sections());
    for (const std::string &S : First.Sections())
      for (const std::string &K : First.Keys(S))
        ASSERT_EQ(First.ReadString(S, K, "?"), Second.ReadString(S, K, "?"));
  }
}

TEST(IniText, LongLivedTextAnswersAsAFreshParse) {
  // Lookups go through an index of section headers that changes must keep right: every change
  // and lookup on one long-lived text must give what the same step gives on a fresh parse of it.
  std::mt19937 Random(15);
  const std::vector<std::string> Sections = {"Feed1", "feed2", "FEED3", "Proxy", "Feed10"};
  const std::vector<std::string> Keys = {"Name", "address", "X"};
  TIniText Long("; head\n[Feed2]\nName=b\n\n[Proxy]\n[feed1]\nName=a\n[FEED2]\nAddress=dup\n");
  auto Pick = [&](const std::vector<std::string> &From) { return From[Random() % From.size()]; };
  for (int Step = 0; Step < 3000; ++Step) {
    TIniText Fresh(Long.Text());
    const std::string Section = Pick(Sections), Key = Pick(Keys);
    const std::string Value = "v" + std::to_string(Step);
    std::string A, B;
    switch (Random() % 5) {
    case 0:
    case 1: EXPECT_EQ(Fresh.Set(Section, Key, Value), Long.Set(Section, Key, Value)); break;
    case 2:
      EXPECT_EQ(Fresh.Find(Section, Key, A), Long.Find(Section, Key, B));
      EXPECT_EQ(A, B);
      EXPECT_EQ(Fresh.SectionExists(Section), Long.SectionExists(Section));
      break;
    case 3:
      if (Random() % 4 == 0) {
        const std::vector<std::string> Names = {Section, Pick(Sections)};
        EXPECT_EQ(Fresh.EraseSections(Names), Long.EraseSections(Names));
      }
      break;
    default: EXPECT_EQ(Fresh.DeleteKey(Section, Key), Long.DeleteKey(Section, Key));
    }
    ASSERT_EQ(Fresh.Text(), Long.Text()) << "step " << Step;
  }
}

TEST(IniFile, MissingFileReadsDefaults) {
  TTempDir Dir;
  TIniFile Ini(Dir.File("none.ini"));
  EXPECT_EQ("d", Ini.ReadString("S", "K", "d"));
  EXPECT_EQ(5, Ini.ReadInteger("S", "K", 5));
  EXPECT_FALSE(Ini.SectionExists("S"));
  Ini.EraseSection("S"); // nothing to erase: no file is made
  EXPECT_FALSE(std::filesystem::exists(Dir.File("none.ini")));
}

TEST(IniFile, WritesInPlaceAndAppends) {
  TTempDir Dir;
  const std::string Path = Dir.File("s.ini");
  TIniFile Ini(Path);
  Ini.WriteString("VeskRSS", "Version", "021000");
  Ini.WriteInteger("Positions", "MainX", -3);
  Ini.WriteBool("Proxy", "Autodetect", true);
  Ini.WriteBool("Proxy", "Enabled", false);
  EXPECT_BYTES_EQ("[VeskRSS]\nVersion=021000\n[Positions]\nMainX=-3\n[Proxy]\nAutodetect=1\nEnabled=0\n",
                  ReadFileBytes(Path));

  struct stat St;
  ASSERT_EQ(0, ::stat(Path.c_str(), &St));
  EXPECT_EQ(0600u, St.st_mode & 0777u);

  // A new key goes after the last line of its section, ahead of the blank line and comment that
  // lead into the next section; an existing key is changed where it stands, names in any case.
  WriteFileBytes(Path, "; top\n[A]\nX = 1\n\n; about B\n[B]\nY=2\n");
  Ini.WriteString("a", "Z", "3");
  Ini.WriteString("A", "x", "9");
  Ini.WriteString("C", "W", "4");
  EXPECT_BYTES_EQ("; top\n[A]\nX=9\nZ=3\n\n; about B\n[B]\nY=2\n[C]\nW=4\n", ReadFileBytes(Path));
  EXPECT_EQ(std::vector<std::string>({"X", "Z"}), Ini.Keys("A"));

  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::vector<std::string>{"s.ini"}, FilesIn(Dir.Path()));
}

TEST(IniFile, ValuesRoundTrip) {
  TTempDir Dir;
  TIniFile Ini(Dir.File("r.ini"));
  const std::string Values[] = {
      "",   " lead", "trail ",      "\tboth\t", "\"quoted\"",           "\"", "\"half",  "half\"", "a\"b", "=", "[x]",
      ";c", "a = b", "caf\xC3\xA9", "\" \"",    std::string(2047, 'q'), "#",  "\xFF\xFE"};
  int N = 0;
  for (const std::string &V : Values) {
    std::string Key = "K" + std::to_string(N++);
    Ini.WriteString("S", Key, V);
    EXPECT_BYTES_EQ(V, Ini.ReadString("S", Key, "?"));
  }
  // All of them still read back once the file holds them all.
  N = 0;
  for (const std::string &V : Values)
    EXPECT_BYTES_EQ(V, Ini.ReadString("S", "K" + std::to_string(N++), "?"));
}

TEST(IniFile, RefusesWhatWouldBreakTheLines) {
  TTempDir Dir;
  const std::string Path = Dir.File("b.ini");
  TIniFile Ini(Path);
  Ini.WriteString("S", "K", "before");
  const std::string Before = ReadFileBytes(Path);
  struct TCase {
    const char *Section, *Key;
    std::string Value;
  };
  const TCase Cases[] = {{"S", "K", "two\nlines"}, {"S", "K", "cr\rhere"}, {"S", "K", "end\n"}, {"S", "K=", "v"},
                         {"S", "[K", "v"},         {"S", ";K", "v"},       {"S]", "K", "v"},    {"S\n", "K", "v"},
                         {"", "K", "v"},           {"S", "", "v"},         {"S", " K", "v"}};
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Value);
    try {
      Ini.WriteString(C.Section, C.Key, C.Value);
      ADD_FAILURE() << "write was accepted";
    } catch (const EFileError &E) {
      EXPECT_EQ("Unable to write to " + Path, E.what());
    }
    EXPECT_BYTES_EQ(Before, ReadFileBytes(Path));
  }
}

TEST(IniFile, EraseSectionTakesItsKeys) {
  TTempDir Dir;
  const std::string Path = Dir.File("e.ini");
  WriteFileBytes(Path, "[Feed1]\nName=a\n[Other]\nK=v\n[feed1]\nAddress=x\n[Feed2]\nName=b\n");
  TIniFile Ini(Path);
  Ini.EraseSection("FEED1");
  EXPECT_BYTES_EQ("[Other]\nK=v\n[Feed2]\nName=b\n", ReadFileBytes(Path));
  EXPECT_FALSE(Ini.SectionExists("Feed1"));
  Ini.DeleteKey("Other", "k");
  EXPECT_FALSE(Ini.SectionExists("Other"));
  EXPECT_TRUE(Ini.SectionExists("Feed2"));
}

TEST(IniFile, FailedWriteLeavesThePreviousFile) {
  TTempDir Dir;
  // A folder in the path that is a file: the write can't even start.
  WriteFileBytes(Dir.File("plain"), "x");
  TIniFile NoFolder(Dir.File("plain") + "/s.ini");
  try {
    NoFolder.WriteString("S", "K", "v");
    ADD_FAILURE() << "write was accepted";
  } catch (const EFileError &E) {
    EXPECT_EQ("Unable to write to " + Dir.File("plain") + "/s.ini", E.what());
  }

  // A disk that fills up in the middle of the write (a file size limit stands in for it, which
  // holds for root too): the old file stays whole and no temporary file is left behind.
  const std::string Path = Dir.File("full.ini");
  const std::string Before = "[Positions]\nMainX=10\nMainY=20\n";
  WriteFileBytes(Path, Before);
  TIniFile Ini(Path);
  bool Raised = false;
  vesk::test::WithFileSizeLimit(Before.size() + 4, [&] {
    try {
      Ini.WriteString("Proxy", "Address", std::string(200, 'h'));
    } catch (const EFileError &E) {
      Raised = true;
      EXPECT_EQ("Unable to write to " + Path, E.what());
    }
  });
  EXPECT_TRUE(Raised);
  EXPECT_BYTES_EQ(Before, ReadFileBytes(Path));
  EXPECT_EQ(10, Ini.ReadInteger("Positions", "MainX", 0));
  auto Files = FilesIn(Dir.Path());
  std::sort(Files.begin(), Files.end());
  EXPECT_EQ(std::vector<std::string>({"full.ini", "plain"}), Files);
}

TEST(IniFile, UnreadableFileIsNotOverwritten) {
  TTempDir Dir;
  // The settings path names a folder: reads give defaults, writes refuse rather than replace it.
  const std::string Path = Dir.File("dir.ini");
  std::filesystem::create_directory(Path);
  WriteFileBytes(Path + "/keep", "k");
  TIniFile Ini(Path);
  EXPECT_EQ("d", Ini.ReadString("S", "K", "d"));
  EXPECT_THROW(Ini.WriteString("S", "K", "v"), EFileError);
  EXPECT_EQ("k", ReadFileBytes(Path + "/keep"));
}

TEST(IniFile, BatchWritesAllOrNothing) {
  TTempDir Dir;
  const std::string Path = Dir.File("batch.ini");
  TIniFile Ini(Path);
  Ini.WriteString("S", "K", "old");
  {
    TIniBatch Batch(Ini);
    Batch.WriteString("S", "K", "new");
    EXPECT_THROW(Batch.WriteString("S", "L", "bad\nvalue"), EFileError);
    // Not committed: the file keeps the old value.
  }
  EXPECT_EQ("old", Ini.ReadString("S", "K", ""));
  TIniBatch Batch(Ini);
  Batch.WriteString("S", "K", "new");
  Batch.WriteInteger("S", "N", 0x10);
  Batch.Commit();
  EXPECT_EQ("new", Ini.ReadString("S", "K", ""));
  EXPECT_EQ(16, Ini.ReadInteger("S", "N", 0));
}
