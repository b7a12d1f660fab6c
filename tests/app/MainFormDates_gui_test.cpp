// Items' times on the real main window, with one feed served from the loopback host whose items
// are dated relative to the real clock: "Today" lists what was published since local midnight (an
// undated item by when it was first seen), not what arrived today; the library's lists show dates in
// one local form and sort by them, and a feed's own list does so with [Reader] Dates=local.
#include "MainFormTestKit.h"

#include "app/MainForm.h"
#include "common/TestSupport.h"
#include "content/ContentForm.h"
#include "chain/ViewRules.h"
#include "feedtext/ItemDate.h"
#include "library/Library.h"
#include "support/DataFolder.h"
#include "support/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace vesk {
namespace {

using test::TLoopbackServer;
using TStrings = std::vector<std::string>;

std::string Rfc822(int64_t Time) {
  const std::time_t T = static_cast<std::time_t>(Time);
  std::tm Utc{};
  gmtime_r(&T, &Utc);
  char Text[64];
  std::strftime(Text, sizeof Text, "%a, %d %b %Y %H:%M:%S GMT", &Utc);
  return Text;
}

std::string Item(const std::string &Title, int64_t Time) {
  return "<item><title>" + Title + "</title><guid>id-" + Title + "</guid>" +
         (Time ? "<pubDate>" + Rfc822(Time) + "</pubDate>" : std::string()) + "</item>\n";
}

// Items published today, yesterday evening and three days ago, and one undated, all arriving now.
std::string ThreeDays() {
  static const int64_t Now = static_cast<int64_t>(std::time(nullptr)); // the same body at every request
  const int64_t Midnight = LocalMidnight(Now);
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Days</title>"
         "<link>http://127.0.0.1/</link><description>Dated items</description>\n" +
         Item("Fresh", Now - (Now - Midnight) / 2) + Item("Undated", 0) + Item("Evening", Midnight - 3600) +
         Item("Older", Midnight - 3 * 24 * 3600 + 3600) + "</channel></rss>\n";
}

TLoopbackServer &Host() {
  static TLoopbackServer *S = [] {
    auto *Srv = new TLoopbackServer("127.0.0.1");
    Srv->Route("/days", [](int Fd, const test::THttpRequest &) {
      TLoopbackServer::Reply(Fd, 200, "OK", ThreeDays(), "Content-Type: text/xml\r\n");
    });
    return Srv;
  }();
  return *S;
}

class MainFormDates : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    test::WriteCurrentSettings({{"Days", Host().Url("/days")}});
    Start();
  }
  void List(TLibraryView View) {
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(static_cast<int>(View));
    Form->SiteListDblClick();
    test::PumpFor(20);
  }
  TStrings Titles() const { return Column("Title"); }
  TStrings Column(const std::string &Title) const {
    const TStrings Columns = Form->Items().Columns();
    const auto At = std::find(Columns.begin(), Columns.end(), Title);
    TStrings R;
    for (int I = 0; At != Columns.end() && I < Form->Items().Count(); ++I)
      R.push_back(Form->Items().Cell(I, static_cast<int>(At - Columns.begin())));
    return R;
  }
  // The feed's dates as served, in its own order, raw or in the local form.
  static TStrings Served(bool Local) {
    TStrings R;
    const std::string Body = ThreeDays();
    for (size_t At = Body.find("<pubDate>"); At != std::string::npos; At = Body.find("<pubDate>", At + 1)) {
      const size_t Start = At + 9;
      const std::string Raw = Body.substr(Start, Body.find('<', Start) - Start);
      int64_t Time = 0;
      EXPECT_TRUE(ParseItemDate(Raw, Time));
      R.push_back(Local ? LocalDateText(Time) : Raw);
    }
    return R;
  }
};

TEST_F(MainFormDates, TodayListsWhatWasPublishedSinceMidnight) {
  RunChain(0);
  ASSERT_EQ(Titles(), (TStrings{"Fresh", "Undated", "Evening", "Older"}));
  // All four arrived now; two of them were published today.
  EXPECT_EQ(Form->Sites().NewCell(static_cast<int>(TLibraryView::AllUnread)), "4");
  EXPECT_EQ(Form->Sites().NewCell(static_cast<int>(TLibraryView::Today)), "2");
  List(TLibraryView::Today);
  EXPECT_EQ(Titles(), (TStrings{"Undated", "Fresh"}));
  List(TLibraryView::AllUnread);
  EXPECT_EQ(Titles(), (TStrings{"Undated", "Fresh", "Evening", "Older"}));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// A view lists dates in the local form, its Date column sorts by the moment; a feed's own list keeps
// the feed's text unless Dates=local.
TEST_F(MainFormDates, ViewsShowLocalDatesAndFeedsOnRequest) {
  RunChain(0);
  const TStrings Raw = Served(false), Local = Served(true);
  EXPECT_EQ(Column("Date"), (TStrings{Raw[0], "", Raw[1], Raw[2]}));
  List(TLibraryView::AllUnread);
  ASSERT_EQ(Form->Items().Columns(), (TStrings{"Title", "Feed", "Date"}));
  EXPECT_EQ(Column("Date"), (TStrings{"", Local[0], Local[1], Local[2]}));
  // A click on the Date column's title: oldest first, then newest first.
  Gtk::TreeViewColumn *Date = Form->Items().List.get_column(2);
  ASSERT_TRUE(Date);
  Date->clicked();
  test::PumpFor(20);
  EXPECT_EQ(Titles(), (TStrings{"Undated", "Older", "Evening", "Fresh"}));
  Date->clicked();
  test::PumpFor(20);
  EXPECT_EQ(Titles(), (TStrings{"Fresh", "Evening", "Older", "Undated"}));

  TIniFile(GetSettingsPath()).WriteString("Reader", "Dates", "local");
  Start();
  RunChain(0);
  EXPECT_EQ(Titles(), (TStrings{"Fresh", "Undated", "Evening", "Older"})) << "the feed's order again";
  EXPECT_EQ(Column("Date"), (TStrings{Local[0], "", Local[1], Local[2]}));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

} // namespace
} // namespace vesk
