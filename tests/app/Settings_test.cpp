// The settings start and close sequences driven without a window: a recording host stands in for
// the main window, a fake source for the system's proxy settings, and the password seal keeps
// its key in a file of the test's temporary folder. Covers first run, current and older file
// versions, the proxy modes, the protected password, failed writes and the sync account's keys.
#include "app/Settings.h"

#include "DefaultFeedList.h"
#include "common/TestSupport.h"
#include "support/IniFile.h"
#include "platform/PasswordSeal.h"
#include "support/BuiltinTexts.h"
#include "support/Errors.h"
#include "support/ReaderSettings.h"
#include "support/Scrambler.h"
#include "support/SyncSettings.h"
#include "support/SystemProxy.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk;
using vesk::test::ReadFileBytes;
using vesk::test::TTempDir;
using vesk::test::WriteFileBytes;

namespace {

class TFakeSource : public ISystemProxySource {
public:
  std::map<std::string, TProxyValue> Values;
  bool Open() override { return true; }
  TProxyValue ReadValue(const std::string &Name) override {
    auto It = Values.find(Name);
    return It == Values.end() ? TProxyValue::Absent() : It->second;
  }
};

class SettingsTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string Path = Dir.File("vesk-rss.ini");
  TProxy Proxy;
  TPopups Popups;
  TFeedList Feeds;
  TPasswordSeal Seal{std::make_unique<TKeyFileStore>(Dir.File("seal.key"))};
  TFakeSource Source;
  int Left = 0, Top = 0; // the window's position as the host reports it
  std::vector<std::string> Events;
  std::vector<std::string> Reports; // errors the host was given to show
  TSettings Settings{Path, Proxy, Popups, Feeds, Seal, Source, Host()};

  SettingsTest() { SetSettingsStartValues(Proxy, Popups); }

  TSettings::THost Host() {
    TSettings::THost H;
    H.GetWindowPosition = [this](int &L, int &T) {
      L = Left;
      T = Top;
    };
    H.MoveWindow = [this](int L, int T) {
      Left = L;
      Top = T;
      Events.push_back("move " + std::to_string(L) + "," + std::to_string(T));
    };
    H.FillSiteList = [this] { Events.push_back("fill " + std::to_string(Feeds.size())); };
    H.ShowAboutPage = [this] { Events.push_back("about"); };
    H.ReportError = [this](const std::string &Text) { Reports.push_back(Text); };
    return H;
  }

  static std::string FeedSections(const std::vector<TFeed> &List) {
    std::string Out;
    for (size_t I = 0; I < List.size(); ++I)
      Out += "[Feed" + std::to_string(I + 1) + "]\nName=" + List[I].Name + "\nAddress=" + List[I].Address + "\n";
    return Out;
  }
  std::string Sealed(const std::string &Clear) {
    std::string S;
    EXPECT_TRUE(Seal.Seal(Clear, S));
    return S;
  }
};

const char *const SettingsPart =
    "[VeskRSS]\nVersion=021000\n[Positions]\nMainX=0\nMainY=0\n"
    "[Proxy]\nAutodetect=1\nEnabled=0\nAddress=\nPort=\nAuthenticate=0\nUsername=\nPassword=\n"
    "[Popups]\nDateShown=\n";

} // namespace

TEST_F(SettingsTest, StartValues) {
  Proxy.Autodetect = false;
  Proxy.Address = "x";
  Popups.DateShown = "x";
  SetSettingsStartValues(Proxy, Popups);
  EXPECT_TRUE(Proxy.Autodetect);
  EXPECT_FALSE(Proxy.Enabled);
  EXPECT_EQ("", Proxy.Address);
  EXPECT_EQ("", Proxy.Port);
  EXPECT_FALSE(Proxy.Authenticate);
  EXPECT_EQ(UnscrambleText(SSiteLink), Popups.SiteLink);
  EXPECT_EQ(UnscrambleText(SMailLink), Popups.MailLink);
  EXPECT_EQ(UnscrambleText(SProductsLink), Popups.ProductsLink);
  EXPECT_FALSE(Popups.SiteLink.empty());
  EXPECT_EQ("", Popups.DateShown);
  EXPECT_EQ(UnscrambleText(SDataFolder2), VersionSectionName());
}

TEST_F(SettingsTest, FirstRun) {
  Settings.StartSequence();
  EXPECT_BYTES_EQ(SettingsPart + FeedSections(test::WrittenDefaultFeeds()), ReadFileBytes(Path));
  EXPECT_EQ(8u, Feeds.size());
  EXPECT_EQ(std::vector<std::string>({"move 100,100", "fill 8", "about"}), Events);
  EXPECT_FALSE(Proxy.Enabled);
}

TEST_F(SettingsTest, FirstRunWithSystemProxy) {
  Source.Values["ProxyEnable"] = TProxyValue::Number(1);
  Source.Values["ProxyServer"] = TProxyValue::Text("http=proxy.lan:3128;https=proxy.lan:3129");
  Settings.StartSequence();
  EXPECT_TRUE(Proxy.Enabled);
  EXPECT_EQ("proxy.lan", Proxy.Address);
  EXPECT_EQ("3128", Proxy.Port);
  EXPECT_FALSE(Proxy.Authenticate);
  TIniFile Ini(Path);
  EXPECT_TRUE(Ini.ReadBool("Proxy", "Enabled", false));
  EXPECT_EQ("proxy.lan", Ini.ReadString("Proxy", "Address", ""));
  EXPECT_EQ("3128", Ini.ReadString("Proxy", "Port", ""));
}

TEST_F(SettingsTest, SystemProxyNeedsFlagHostAndPort) {
  struct TCase {
    uint32_t Enable;
    const char *Server;
  };
  const TCase Cases[] = {
      {1, "proxy.lan:8080"}, {2, "http=h:80"}, {1, "http=hostonly"}, {0, "http=h:80"}, {1, "http=h:"}};
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Server);
    SetSettingsStartValues(Proxy, Popups);
    Source.Values["ProxyEnable"] = TProxyValue::Number(C.Enable);
    Source.Values["ProxyServer"] = TProxyValue::Text(C.Server);
    Settings.LoadSettings();
    EXPECT_FALSE(Proxy.Enabled);
    EXPECT_EQ("", Proxy.Address);
    EXPECT_EQ("", Proxy.Port);
  }
}

TEST_F(SettingsTest, CurrentVersionIsNotRewritten) {
  const std::string File =
      "[VeskRSS]\nVersion=021000\n[Positions]\nMainX=-20\nMainY=0x40\n"
      "[Proxy]\nAutodetect=0\nEnabled=1\nAddress=p.lan\nPort=81\nAuthenticate=1\nUsername=me\nPassword=" +
      Sealed("s3cret") + "\n[Popups]\nDateShown=\" 2024-01-01 \"\n[Extra]\nKeep=1\n" +
      FeedSections({{"One", "http://one/"}, {"Two", "http://two/"}});
  WriteFileBytes(Path, File);
  Source.Values["ProxyEnable"] = TProxyValue::Number(1);
  Source.Values["ProxyServer"] = TProxyValue::Text("http=system:1");
  Settings.StartSequence();
  EXPECT_BYTES_EQ(File, ReadFileBytes(Path));
  EXPECT_EQ(std::vector<std::string>({"move -20,64", "fill 2"}), Events);
  EXPECT_FALSE(Proxy.Autodetect);
  EXPECT_TRUE(Proxy.Enabled);
  EXPECT_EQ("p.lan", Proxy.Address);
  EXPECT_EQ("81", Proxy.Port);
  EXPECT_TRUE(Proxy.Authenticate);
  EXPECT_EQ("me", Proxy.Username);
  EXPECT_EQ("s3cret", Proxy.Password);
  EXPECT_EQ(" 2024-01-01 ", Popups.DateShown);
  ASSERT_EQ(2u, Feeds.size());
  EXPECT_EQ("http://two/", Feeds[1]->Address);
}

TEST_F(SettingsTest, OlderVersionIsRewrittenWithoutDefaults) {
  WriteFileBytes(Path, "; written by an older version\n[VeskRSS]\nVersion=020000\nObsolete=1\n"
                       "[Positions]\nMainX=7\nMainY=8\nOldKey=x\n[Popups]\nDateShown=d\nSomething=else\n"
                       "[Feed1]\nName=Mine\nAddress=http://mine/\nExtra=1\n[Unknown]\nK=v\n"
                       "[Reader]\nRefreshMinutes=240\nNotify=0\nOld=1\n");
  Settings.StartSequence();
  // The position written is the window's before it is placed; the file holds only what we write,
  // the reader's preferences included.
  std::string Expected = SettingsPart;
  Expected.replace(Expected.find("DateShown=") + 10, 0, "d");
  const std::string Reader =
      "[Reader]\nRefreshMinutes=240\nNotify=0\nFormats=rss\nDiscover=0\nKeepDays=180\nPageStyle=design\n";
  EXPECT_BYTES_EQ(Expected + FeedSections({{"Mine", "http://mine/"}}) + Reader, ReadFileBytes(Path));
  EXPECT_EQ(240, ReadReaderSettings(Settings.Text()).RefreshMinutes);
  EXPECT_EQ(std::vector<std::string>({"move 7,8", "fill 1"}), Events);
}

TEST_F(SettingsTest, FeedsWithoutVersionGetTheDefaultsAfterThem) {
  WriteFileBytes(Path, FeedSections({{"Mine", "http://mine/"}}));
  Settings.StartSequence();
  std::vector<TFeed> All = {{"Mine", "http://mine/"}};
  for (const TFeed &F : test::WrittenDefaultFeeds())
    All.push_back(F);
  ASSERT_EQ(9u, Feeds.size());
  EXPECT_EQ("Mine", Feeds[0]->Name);
  EXPECT_EQ("BBC Edition", Feeds[1]->Name);
  EXPECT_BYTES_EQ(SettingsPart + FeedSections(All), ReadFileBytes(Path));
  EXPECT_EQ(std::vector<std::string>({"move 100,100", "fill 9", "about"}), Events);
}

TEST_F(SettingsTest, AutodetectIgnoresAndReplacesTheManualProxy) {
  WriteFileBytes(Path, "[VeskRSS]\nVersion=021000\n[Proxy]\nAutodetect=1\nEnabled=1\nAddress=manual.lan\nPort=8\n"
                       "Authenticate=1\nUsername=me\nPassword=clear\n");
  Settings.StartSequence();
  EXPECT_FALSE(Proxy.Enabled);
  EXPECT_EQ("", Proxy.Address);
  EXPECT_EQ("", Proxy.Username);
  EXPECT_EQ("", Proxy.Password);
  Settings.SaveSettings();
  TIniFile Ini(Path);
  EXPECT_FALSE(Ini.ReadBool("Proxy", "Enabled", true));
  EXPECT_EQ("", Ini.ReadString("Proxy", "Address", "?"));
  EXPECT_EQ("", Ini.ReadString("Proxy", "Username", "?"));
  EXPECT_EQ("", Ini.ReadString("Proxy", "Password", "?"));
}

TEST_F(SettingsTest, PositionThatIsNoInteger) {
  WriteFileBytes(Path, "[VeskRSS]\nVersion=021000\n[Positions]\nMainX=left\nMainY=12\n");
  Settings.StartSequence();
  EXPECT_EQ(std::vector<std::string>({"move 100,12", "fill 0"}), Events);
}

// The content window's place beside MainX and MainY: each key read on its own, a missing one or
// one that is no integer left empty (the window then takes its default for it).
TEST_F(SettingsTest, ContentPlaceKeysReadEachOnItsOwn) {
  const std::optional<int> None;
  struct TCase {
    const char *Positions;
    TKeptPlace Expected;
  } const Cases[] = {
      {"", {}},
      {"ContentX=500\nContentY=60\nContentW=420\nContentH=480\n", {500, 60, 420, 480}},
      {"contentx=-300\nCONTENTH=0x200\n", {-300, None, None, 512}},
      {"ContentX=left\nContentY=\nContentW=600\n", {None, None, 600, None}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Positions);
    WriteFileBytes(Path, std::string("[VeskRSS]\nVersion=021000\n[Positions]\nMainX=1\nMainY=2\n") + C.Positions);
    Settings.LoadSettings();
    EXPECT_EQ(C.Expected, Settings.ContentPlace());
  }
}

// The close writes the place the window gives, in the same write as the rest; without one the
// keys go back as they were read, and a missing key stays missing (also through the rewrite of an
// older file, and on a first run, whose file holds no such key).
TEST_F(SettingsTest, ContentPlaceWrittenAtCloseOrKeptAsRead) {
  WriteFileBytes(Path, "[VeskRSS]\nVersion=020000\n[Positions]\nMainX=1\nMainY=2\nContentW=640\n");
  Settings.StartSequence();
  TIniText Ini = TIniFile(Path).Load();
  EXPECT_EQ(640, Ini.ReadInteger("Positions", "ContentW", 0));
  EXPECT_EQ(Ini.Keys("Positions"), (std::vector<std::string>{"MainX", "MainY", "ContentW"}));

  TSettings::THost WithPlace = Host();
  WithPlace.GetContentPlace = [] { return TKeptPlace{900, -40, 500, 450}; };
  Left = 10;
  Top = 20;
  TSettings Closing(Path, Proxy, Popups, Feeds, Seal, Source, WithPlace);
  Closing.SaveSettings();
  Ini = TIniFile(Path).Load();
  EXPECT_EQ(Ini.Keys("Positions"),
            (std::vector<std::string>{"MainX", "MainY", "ContentW", "ContentX", "ContentY", "ContentH"}));
  EXPECT_EQ(10, Ini.ReadInteger("Positions", "MainX", 0));
  EXPECT_EQ(900, Ini.ReadInteger("Positions", "ContentX", 0));
  EXPECT_EQ(-40, Ini.ReadInteger("Positions", "ContentY", 0));
  EXPECT_EQ(500, Ini.ReadInteger("Positions", "ContentW", 0));
  EXPECT_EQ(450, Ini.ReadInteger("Positions", "ContentH", 0));

  TSettings Next(Path, Proxy, Popups, Feeds, Seal, Source, Host());
  Next.LoadSettings();
  EXPECT_EQ((TKeptPlace{900, -40, 500, 450}), Next.ContentPlace());
}

TEST_F(SettingsTest, ClearPasswordIsUsedAndSealedOnClose) {
  WriteFileBytes(Path, "[VeskRSS]\nVersion=021000\n[Proxy]\nAutodetect=0\nEnabled=1\nAddress=p\nPort=1\n"
                       "Authenticate=1\nUsername=me\nPassword=hunter2\n");
  Settings.StartSequence();
  EXPECT_EQ("hunter2", Proxy.Password);
  Left = 33;
  Top = 44;
  Settings.SaveSettings(); // the close handler
  const std::string Text = ReadFileBytes(Path);
  EXPECT_EQ(std::string::npos, Text.find("hunter2"));
  TIniFile Ini(Path);
  const std::string Stored = Ini.ReadString("Proxy", "Password", "");
  EXPECT_FALSE(Stored.empty());
  EXPECT_EQ("hunter2", Seal.Unseal(Stored));
  EXPECT_EQ(33, Ini.ReadInteger("Positions", "MainX", 0));
  EXPECT_EQ(44, Ini.ReadInteger("Positions", "MainY", 0));

  // The next start reads it back.
  TProxy Next;
  TSettings Again(Path, Next, Popups, Feeds, Seal, Source, Host());
  Again.LoadSettings();
  EXPECT_EQ("hunter2", Next.Password);
  EXPECT_EQ("me", Next.Username);
}

TEST_F(SettingsTest, CloseDoesNotWriteTheFeedList) {
  WriteFileBytes(Path, "[VeskRSS]\nVersion=021000\n" + FeedSections({{"A", "http://a/"}}));
  Settings.StartSequence();
  Feeds.push_back(std::make_unique<TFeed>(TFeed{"B", "http://b/"}));
  Settings.SaveSettings();
  EXPECT_FALSE(TIniFile(Path).SectionExists("Feed2"));
  EXPECT_EQ("A", TIniFile(Path).ReadString("Feed1", "Name", ""));
}

// A sealed value this run can't open (the key store doesn't answer, or holds another key) is
// kept exactly as stored, through the rewrite of an older file and through the close, never taken
// for a clear password nor sealed again.
TEST_F(SettingsTest, SealedValueThatDoesNotOpenIsWrittenBackUnchanged) {
  const std::string Stored = Sealed("s3cret");
  TPasswordSeal OtherKey(std::make_unique<TKeyFileStore>(Dir.File("other.key")));
  for (const char *Version : {"021000", "020000"}) {
    SCOPED_TRACE(Version);
    WriteFileBytes(Path, std::string("[VeskRSS]\nVersion=") + Version +
                             "\n[Proxy]\nAutodetect=0\nEnabled=1\nAddress=p\nPort=1\nAuthenticate=1\nUsername=me\n"
                             "Password=" +
                             Stored + "\n");
    TProxy RunProxy;
    TFeedList RunFeeds;
    TSettings S(Path, RunProxy, Popups, RunFeeds, OtherKey, Source, Host());
    S.StartSequence();
    EXPECT_EQ("", RunProxy.Password); // unknown this run: nothing made up is sent to the proxy
    EXPECT_EQ(Stored, TIniFile(Path).ReadString("Proxy", "Password", ""));
    S.SaveSettings();
    EXPECT_EQ(Stored, TIniFile(Path).ReadString("Proxy", "Password", ""));
    EXPECT_TRUE(Reports.empty());
    // A later run that reaches the key opens it.
    TProxy Next;
    TSettings Again(Path, Next, Popups, RunFeeds, Seal, Source, Host());
    Again.LoadSettings();
    EXPECT_EQ("s3cret", Next.Password);
  }
}

// A password that can't be sealed holds nothing else back: every other setting is saved, the
// password never reaches the file in clear, and the host is told what failed.
TEST_F(SettingsTest, UnsealablePasswordIsNotWrittenAndTheRestIsSaved) {
  WriteFileBytes(Dir.File("file"), "x");
  TPasswordSeal NoKey(std::make_unique<TKeyFileStore>(Dir.File("file") + "/seal.key"));
  WriteFileBytes(Path, "[VeskRSS]\nVersion=020000\n[Positions]\nMainX=7\nMainY=8\n[Proxy]\nAutodetect=0\n"
                       "Enabled=1\nAddress=p\nPort=1\nAuthenticate=1\nUsername=me\nPassword=hunter2\n"
                       "[Feed1]\nName=A\nAddress=http://a/\n");
  TSettings S(Path, Proxy, Popups, Feeds, NoKey, Source, Host());
  S.StartSequence(); // the rewrite of the older file
  const std::string SUnsealable = "Unable to keep the proxy password: no key store answers.";
  EXPECT_EQ(std::vector<std::string>{SUnsealable}, Reports);
  EXPECT_EQ("hunter2", Proxy.Password); // still used for this run
  TIniFile Ini(Path);
  EXPECT_EQ("021000", Ini.ReadString("VeskRSS", "Version", ""));
  EXPECT_EQ("p", Ini.ReadString("Proxy", "Address", ""));
  EXPECT_EQ("A", Ini.ReadString("Feed1", "Name", ""));
  EXPECT_EQ(std::string::npos, ReadFileBytes(Path).find("hunter2"));

  Left = 33;
  Top = 44;
  S.SaveSettings(); // the close: the position is saved all the same
  EXPECT_EQ(2u, Reports.size());
  EXPECT_EQ(33, Ini.ReadInteger("Positions", "MainX", 0));
  EXPECT_EQ(44, Ini.ReadInteger("Positions", "MainY", 0));
  EXPECT_EQ(std::string::npos, ReadFileBytes(Path).find("hunter2"));
}

TEST_F(SettingsTest, SaveFailureKeepsTheFile) {
  Settings.StartSequence();
  const std::string Before = ReadFileBytes(Path);
  Popups.DateShown = "line\nbreak";
  EXPECT_THROW(Settings.SaveSettings(), EFileError);
  EXPECT_BYTES_EQ(Before, ReadFileBytes(Path));
}

// The sync account's keys: a rewrite keeps them after the reader's own, a save leaves them alone,
// and a file without an account never gets the section.
TEST_F(SettingsTest, SyncAccountSurvivesARewriteAndASave) {
  WriteFileBytes(Path, "[VeskRSS]\nVersion=020000\n[Sync]\nServer= https://rss.example/tt-rss \nUser=me\nPassword=x\n"
                       "[Feed1]\nName=Mine\nAddress=http://mine/\n");
  Settings.StartSequence();
  const std::string Sync = "[Sync]\nServer=https://rss.example/tt-rss\nUser=me\n";
  // Only the two keys come back: nothing of a password is ever written there.
  EXPECT_BYTES_EQ(SettingsPart + FeedSections({{"Mine", "http://mine/"}}) + Sync, ReadFileBytes(Path));
  const TSyncLogin Login = ReadSyncSettings(Settings.Text());
  EXPECT_EQ("https://rss.example/tt-rss", Login.Server);
  EXPECT_EQ("me", Login.User);
  Settings.SaveSettings();
  EXPECT_NE(std::string::npos, ReadFileBytes(Path).find(Sync));
}

TEST_F(SettingsTest, NoSyncAccountWritesNoSyncSection) {
  Settings.StartSequence(); // a first run rewrites the file
  EXPECT_EQ(std::string::npos, ReadFileBytes(Path).find("[Sync]"));
  EXPECT_FALSE(ReadSyncSettings(Settings.Text()).Set());
}
