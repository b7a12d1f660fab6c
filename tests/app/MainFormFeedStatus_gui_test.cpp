// "Feed status..." in the Sites list's context menu, with feeds served from 127.0.0.1: the table
// shows every feed's health after a refresh; for a feed whose address answers 410, "Find a new
// address" fetches its site's home page, offers the feed the page names (the one carrying the kept
// items first), and "Use this address" re-addresses the feed in the list and the store, its items
// and read marks kept.
#include "MainFormTestKit.h"

#include "app/FeedStatusDialog.h"
#include "common/TestSupport.h"
#include "library/Library.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vesk {
namespace {

using test::TLoopbackServer;

std::string Rss(const std::string &Title, const std::vector<std::string> &Links) {
  std::string Xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + Title + "</title>";
  for (const std::string &L : Links)
    Xml += "<item><title>" + L + "</title><link>http://site.example/" + L + "</link></item>";
  return Xml + "</channel></rss>";
}

class MainFormFeedStatus : public test::TWindowTest {
protected:
  void SetUp() override {
    // The old feed reads once, then is gone for good; the site's home page names a comments feed
    // and the new feed, which carries the same items on.
    Server.Route("/old.xml", [this](int Fd, const test::THttpRequest &) {
      if (OldGone)
        TLoopbackServer::Reply(Fd, 410, "Gone", "");
      else
        TLoopbackServer::Reply(Fd, 200, "OK", Rss("Old", {"p1", "p2"}), "Content-Type: text/xml\r\n");
    });
    Server.Route("/", TLoopbackServer::Fixed(200, "OK",
                                             "<html><head><title>Site</title>"
                                             "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Comments\" "
                                             "href=\"/comments.xml\">"
                                             "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Posts\" "
                                             "href=\"/new.xml\"></head><body></body></html>",
                                             "text/html"));
    Server.Route("/comments.xml", TLoopbackServer::Fixed(200, "OK", Rss("Comments", {"c1"})));
    Server.Route("/new.xml", TLoopbackServer::Fixed(200, "OK", Rss("New", {"p3", "p2", "p1"})));
    test::TWindowStart With;
    With.Feeds = std::vector<TFeed>{{"Old", Server.Url("/old.xml")}};
    With.OwnStore = true;
    Start(With);
  }

  void RefreshAll() {
    Form->RefreshAllClick();
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->Refresher().RoundRunning(); }, 20000));
    test::PumpFor(50);
  }

  // The Sites list's context menu, opened on the feed's row, and its entry chosen.
  void ChooseFromMenu(const std::string &Label) {
    Form->Sites().Select(test::FeedRow(0));
    bool Handled = false;
    g_signal_emit_by_name(Form->Sites().List.gobj(), "popup-menu", &Handled);
    Gtk::MenuItem *Found = nullptr;
    std::vector<std::string> Labels;
    for (Gtk::Widget *W : Form->Sites().Menu.get_children())
      if (auto *Entry = dynamic_cast<Gtk::MenuItem *>(W); Entry && !Entry->get_label().empty()) {
        Labels.push_back(Entry->get_label());
        if (Entry->get_label() == Label)
          Found = Entry;
      }
    ASSERT_TRUE(Found);
    EXPECT_EQ(Label, Labels.back()); // after the existing entries
    Found->activate();
    Form->Sites().Menu.popdown();
    test::PumpFor(30);
  }

  TLoopbackServer Server;
  std::atomic<bool> OldGone{false};
};

TEST_F(MainFormFeedStatus, AGoneFeedGetsTheNewAddressItsSiteNames) {
  RefreshAll();
  ASSERT_TRUE(Form->Memory().Store()->MarkAllRead(TReaderMemory::FeedKey(Server.Url("/old.xml"))));
  OldGone = true;
  RefreshAll();

  ChooseFromMenu(SFeedStatusEntry);
  TFeedStatusDialog *Dialog = Form->FeedStatus();
  ASSERT_TRUE(Dialog);
  EXPECT_TRUE(Dialog->get_visible());
  ASSERT_EQ(1, Dialog->RowCount());
  EXPECT_EQ("Old", Dialog->Cell(0, 0));
  EXPECT_EQ("discontinued", Dialog->Cell(0, 1));
  EXPECT_EQ("Fetched just now: gone for good (410).", Dialog->Cell(0, 2));
  EXPECT_EQ("410", Dialog->Cell(0, 3));
  EXPECT_EQ("never (discontinued)", Dialog->Cell(0, 6));
  EXPECT_EQ("2", Dialog->Cell(0, 9)); // kept
  EXPECT_EQ("0", Dialog->Cell(0, 10)); // unread
  EXPECT_NE(std::string::npos, Dialog->Details().find("Address: " + Server.Url("/old.xml")));
  ASSERT_TRUE(Dialog->FindButton().get_sensitive());

  Dialog->FindButton().clicked();
  EXPECT_TRUE(Dialog->Searching());
  ASSERT_TRUE(test::PumpUntil([&] { return !Dialog->Searching(); }, 20000));
  test::PumpFor(30);
  ASSERT_EQ(2, Dialog->CandidateCount()) << Dialog->SearchNote();
  EXPECT_EQ(Server.Url("/new.xml"), Dialog->CandidateAddress(0)); // it carries the kept items on
  EXPECT_EQ(Server.Url("/comments.xml"), Dialog->CandidateAddress(1));
  EXPECT_EQ(1, Server.Requests("/"));
  // Nothing changes before the user says so.
  EXPECT_EQ((std::vector<std::string>{"Old=" + Server.Url("/old.xml")}), test::StoredFeeds());

  Dialog->SelectCandidate(0);
  ASSERT_TRUE(Dialog->UseButton().get_sensitive());
  Dialog->UseButton().clicked();
  test::PumpFor(30);
  EXPECT_EQ((std::vector<std::string>{"Old=" + Server.Url("/new.xml")}), test::StoredFeeds());
  EXPECT_EQ(Server.Url("/new.xml"), Form->Sites().Cell(test::FeedRow(0), 1));
  EXPECT_EQ("fine", Dialog->Cell(0, 1));
  EXPECT_EQ("2", Dialog->Cell(0, 9)); // the items came along, read
  EXPECT_EQ("0", Dialog->Cell(0, 10));
  EXPECT_EQ("1", Dialog->Cell(0, 8)); // one move

  // The next refresh reads the new feed: only its one new item is unread.
  RefreshAll();
  EXPECT_EQ(1, Form->Sites().NewCount(test::FeedRow(0)));
  EXPECT_EQ("", Form->Sites().Hint(test::FeedRow(0)));
}

} // namespace
} // namespace vesk
