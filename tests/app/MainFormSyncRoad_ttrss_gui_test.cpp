// The road a new user takes with sync, in the window, against the real Tiny Tiny RSS server that
// tests/sync/ttrss-server starts around this program (CTest label "ttrss"; under Xvfb): the
// server's feed joins the Sites list, a double-click fetches it from its publisher and lists each
// item once, one item read and another starred there reach the server at F5, and a second reader
// with the same account sees both marks.
#include "app/MainFormTestKit.h"

#include "platform/PasswordSeal.h"
#include "platform/SealedSecretFile.h"
#include "sync/SyncTestKit.h"
#include "sync/TtrssServerTest.h"
#include "platform/JsonPostSoup.h"

#include <ctime>

using namespace vesk;

namespace {

const std::string LocalA = "http://127.0.0.1:9/a";

class MainFormSyncRoad : public test::TTtrssServerTest {
protected:
  void SetUp() override {
    test::TTtrssServerTest::SetUp();
    test::StartGtkWithPrivateFolders();
  }
  void TearDown() override {
    Form.reset();
    test::PumpFor(20);
  }
  std::unique_ptr<IPasswordSeal> NewSeal() {
    return std::make_unique<TPasswordSeal>(std::make_unique<TKeyFileStore>(Dir.File("seal.key")));
  }
  std::string Serve(const std::string &Name, const std::vector<std::string> &Titles) {
    std::string Rss = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed " + Name +
                      "</title><link>http://example.com/</link><description>d</description>";
    for (const std::string &T : Titles)
      Rss += "<item><title>" + T + "</title><link>http://example.com/" + T + "</link><guid>" + T +
             "-guid</guid><pubDate>Tue, 01 Dec 2026 10:00:00 +0000</pubDate><description>Text of " + T +
             "</description></item>";
    Rss += "</channel></rss>";
    test::WriteFileBytes(Feeds + "/" + Name, Rss);
    return FeedUrl + Name;
  }
  int RowOf(const std::string &Address) {
    for (int Row = test::FeedRow(0); Row < Form->Sites().Count(); ++Row)
      if (Form->Sites().Cell(Row, 1) == Address)
        return Row;
    return -1;
  }
  bool SyncIdle() { return Form->Sync() && !Form->Sync()->Schedule().Running(); }

  test::TTempDir Dir;
  test::TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
};

} // namespace

TEST_F(MainFormSyncRoad, DoubleClickReadStarAndF5ReachTheServerAndASecondReader) {
  // The account's feed is on the server already (subscribed from another machine).
  const std::string Road = Serve("window-road.xml", {"w1", "w2", "w3"});
  TJsonPostSoup OtherPost(Url);
  test::TSyncReader Other(OtherPost, "admin", "admin-pass-1", Url);
  Other.Now = std::time(nullptr);
  ASSERT_FALSE(Other.Service->Sync(test::Sites({Road})).Error);

  for (const char *Suffix : {"", "-wal", "-shm"})
    ::unlink((GetStorePath() + Suffix).c_str());
  test::WriteCurrentSettings({{"A", LocalA}});
  {
    TIniFile Ini(GetSettingsPath());
    Ini.WriteString("Sync", "Server", Url);
    Ini.WriteString("Sync", "User", "admin");
  }
  auto Seal = NewSeal();
  ASSERT_TRUE(TSealedSecretFile(*Seal, SyncSecretFileName()).Write("admin-pass-1"));
  Form = std::make_unique<TMainForm>(Dialogs);
  Form->SetTempFolder(Dir.Path() + "/");
  Form->SetSyncSeal([this] { return NewSeal(); });
  Form->show();
  // The server's feed joins the Sites list.
  ASSERT_TRUE(test::PumpUntil([&] { return RowOf(Road) >= 0 && SyncIdle(); }, 30000));
  EXPECT_EQ("Feed window-road.xml", Form->Sites().Cell(RowOf(Road), 0));

  // The double-click: the feed from its publisher, each item once.
  Form->PageControl.set_current_page(0);
  Form->Sites().Select(RowOf(Road));
  Form->SiteListDblClick();
  ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning(); }, 5000));
  ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 30000));
  test::PumpFor(50);
  ASSERT_EQ(3, Form->Items().Count());
  const std::string Key = TReaderMemory::FeedKey(Road);
  TFeedStore &Store = *Form->Memory().Store();
  EXPECT_EQ(3, [&] {
    TStatement Q(Store.Handle(), "SELECT count(*) FROM item WHERE feed_id = (SELECT id FROM feed WHERE address = ?1)");
    Q.Bind(1, Key);
    return Q.Step() ? Q.Int(0) : -1;
  }()) << "the publisher's items are the server's, not copies";

  // Read the first (selecting it), star the second.
  int W1 = -1, W2 = -1;
  for (int Row = 0; Row < Form->Items().Count(); ++Row) {
    const std::vector<std::string> Columns = Form->Items().Columns();
    for (size_t C = 0; C < Columns.size(); ++C) {
      const std::string Cell = Form->Items().Cell(Row, static_cast<int>(C));
      if (Cell == "w1")
        W1 = Row;
      if (Cell == "w2")
        W2 = Row;
    }
  }
  ASSERT_GE(W1, 0);
  ASSERT_GE(W2, 0);
  Form->Items().Select(W1);
  test::PumpFor(50);
  EXPECT_FALSE(Form->Items().Unread(W1));
  Form->Items().Select(W2);
  test::PumpFor(20);
  Form->StarClick();
  test::PumpFor(20);
  EXPECT_TRUE(Form->Items().Starred(W2));
  EXPECT_GE(PendingMarks(Store), 2u) << "the marks are the server items'";

  // F5: sent.
  Form->RefreshAllClick();
  ASSERT_TRUE(test::PumpUntil([&] { return SyncIdle() && PendingMarks(Store) == 0; }, 30000));

  // The second reader sees both.
  const TSyncOutcome O = Other.Service->Sync(test::Sites({Road}), true);
  ASSERT_FALSE(O.Error) << O.Error.Text;
  EXPECT_EQ(Other.Number("SELECT read FROM item WHERE title = 'w1'"), 1);
  EXPECT_EQ(Other.Number("SELECT starred FROM item WHERE title = 'w2'"), 1);
}
