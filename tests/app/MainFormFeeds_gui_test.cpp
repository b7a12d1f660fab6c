// Feed editing on the real main window with scripted dialogs: add, edit and delete with their
// captions, prompts and defaults, the name rule, the selection afterwards, every change in the
// settings file at once, and an error escaping a handler reaching the error box.
#include "MainFormTestKit.h"

#include "app/FeedList.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "support/IniFile.h"
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::TBoxKind;
using test::TShownBox;
using TStrings = std::vector<std::string>;

class MainFormFeeds : public ::testing::Test {
protected:
  void Start(const std::vector<TFeed> &Initial) {
    test::StartGtkWithPrivateFolders();
    Form = std::make_unique<TMainForm>(Dialogs);
    test::WriteCurrentSettings(Initial);
    Form->show();
    test::PumpFor(30);
  }
  void SetUp() override { Start({{"Alpha", "http://a/"}, {"Beta", "http://b/"}, {"Gamma", "http://g/"}}); }
  void TearDown() override {
    Form.reset();
    test::PumpFor(10);
  }

  TStrings Rows() const {
    TStrings R;
    for (int i = test::FeedRow(0); i < Form->Sites().Count(); ++i)
      R.push_back(Form->Sites().Cell(i, 0) + "=" + Form->Sites().Cell(i, 1));
    return R;
  }
  static TStrings Stored() { return test::StoredFeeds(); }
  void Answer(std::initializer_list<std::optional<std::string>> A) { Dialogs.Answers.assign(A.begin(), A.end()); }

  test::TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Form;
};

const TStrings SStart{"Alpha=http://a/", "Beta=http://b/", "Gamma=http://g/"};

TEST_F(MainFormFeeds, AddAsksNameThenAddressAndSelectsTheNewRow) {
  Answer({"Delta", "http://d/feed"});
  Form->AddBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[0], (TShownBox{TBoxKind::Input, "Creating new RSS feed", "Enter feed name", ""}));
  EXPECT_EQ(Dialogs.Shown[1], (TShownBox{TBoxKind::Input, "Creating new RSS feed", "Enter feed address", "http://"}));
  const TStrings Expected{"Alpha=http://a/", "Beta=http://b/", "Gamma=http://g/", "Delta=http://d/feed"};
  EXPECT_EQ(Rows(), Expected);
  EXPECT_EQ(Stored(), Expected);
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(3));

  // Letter case and a trailing blank make another name; the address may stay "http://".
  Answer({"alpha", "http://"});
  Form->AddBtClick();
  Answer({"Alpha ", "x"});
  Form->AddBtClick();
  EXPECT_EQ(Stored().size(), 6u);
  EXPECT_EQ(Stored()[4], "alpha=http://");
  EXPECT_EQ(Stored()[5], "Alpha =x");
}

TEST_F(MainFormFeeds, AddRefusesATakenNameAndIgnoresCancelOrEmpty) {
  Answer({"Beta"});
  Form->AddBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1],
            (TShownBox{TBoxKind::Information, "Information", "Feed \"Beta\" already exists, cannot continue.", ""}));

  const std::vector<std::vector<std::optional<std::string>>> Silent{
      {std::nullopt}, {""}, {"New", std::nullopt}, {"New", ""}};
  for (const auto &A : Silent) {
    Dialogs.Shown.clear();
    Dialogs.Answers.assign(A.begin(), A.end());
    Form->AddBtClick();
    for (const TShownBox &B : Dialogs.Shown)
      EXPECT_EQ(B.Kind, TBoxKind::Input);
  }
  EXPECT_EQ(Rows(), SStart);
  EXPECT_EQ(Stored(), SStart);
}

TEST_F(MainFormFeeds, EditKeepsThePlaceAndChecksOtherRowsOnly) {
  Form->EditBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0],
            (TShownBox{TBoxKind::Information, "Information", "Please select a feed from the list.", ""}));

  Dialogs.Shown.clear();
  Form->Sites().Select(test::FeedRow(1));
  Answer({"Beta", "http://b2/"}); // the same name is allowed
  Form->EditBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[0], (TShownBox{TBoxKind::Input, "Editing RSS feed", "Enter feed name", "Beta"}));
  EXPECT_EQ(Dialogs.Shown[1], (TShownBox{TBoxKind::Input, "Editing RSS feed", "Enter feed address", "http://b/"}));
  EXPECT_EQ(Stored(), (TStrings{"Alpha=http://a/", "Beta=http://b2/", "Gamma=http://g/"}));
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(1));

  Dialogs.Shown.clear();
  Answer({"Gamma"});
  Form->EditBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1].Text, "Feed \"Gamma\" already exists, cannot continue.");

  Answer({"Renamed", std::nullopt}); // cancelled at the address: unchanged
  Form->EditBtClick();
  EXPECT_EQ(Stored(), (TStrings{"Alpha=http://a/", "Beta=http://b2/", "Gamma=http://g/"}));
}

TEST_F(MainFormFeeds, EditWithRepeatedNamesAllowsOnlyTheFirst) {
  Form.reset();
  Start({{"X", "http://1/"}, {"X", "http://2/"}});
  Form->Sites().Select(test::FeedRow(1));
  Answer({"X"});
  Form->EditBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1].Text, "Feed \"X\" already exists, cannot continue.");
  Form->Sites().Select(test::FeedRow(0));
  Answer({"X", "http://one/"});
  Form->EditBtClick();
  EXPECT_EQ(Stored(), (TStrings{"X=http://one/", "X=http://2/"}));
}

TEST_F(MainFormFeeds, DeleteAsksAndSelectsTheRowThatTakesThePlace) {
  Form->DeleteBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Please select a feed from the list.");

  // No: nothing changes, the list gets the focus.
  Dialogs.Shown.clear();
  Form->Sites().Select(test::FeedRow(1));
  Dialogs.Confirmations = {false};
  Form->DeleteBtClick();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0],
            (TShownBox{TBoxKind::Confirm, SAppTitle, "Feed \"Beta\" will be deleted, continue?", ""}));
  EXPECT_EQ(Stored(), SStart);
  EXPECT_TRUE(Form->Sites().List.is_focus()); // the window's active control

  Dialogs.Confirmations = {true};
  Form->DeleteBtClick(); // a middle row: the next one moves into its place
  EXPECT_EQ(Stored(), (TStrings{"Alpha=http://a/", "Gamma=http://g/"}));
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(1));
  EXPECT_EQ(Form->Sites().Cell(test::FeedRow(1), 0), "Gamma");

  Dialogs.Confirmations = {true};
  Form->DeleteBtClick(); // the last row: the one before it
  EXPECT_EQ(Stored(), TStrings{"Alpha=http://a/"});
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(0));

  Dialogs.Confirmations = {true};
  Form->DeleteBtClick(); // the only row: nothing left to select
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Form->Sites().Count(), test::FeedRow(0)); // the views stay
  EXPECT_EQ(Form->Sites().Selected(), -1);
}

// The library's views stand above the feeds and are no feeds: never stored, no name taken, Edit and
// Delete off on them (their buttons, the menu's entries and the Delete key do nothing there).
TEST_F(MainFormFeeds, TheViewRowsAreNoFeeds) {
  ASSERT_EQ(Form->Sites().Count(), test::FeedRow(3));
  const TStrings Views{"All unread=", "Starred=", "Today="};
  for (int Row = 0; Row < test::FeedRow(0); ++Row) {
    SCOPED_TRACE(Row);
    EXPECT_EQ(Form->Sites().Cell(Row, 0) + "=" + Form->Sites().Cell(Row, 1), Views[static_cast<size_t>(Row)]);
    Form->Sites().Select(Row);
    EXPECT_FALSE(Form->EditBt.get_sensitive());
    EXPECT_FALSE(Form->DeleteBt.get_sensitive());
    Form->EditBtClick();
    Form->DeleteBtClick();
    Form->Sites().List.grab_focus();
    test::PressKey(Form->Sites().List, GDK_KEY_Delete);
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_EQ(Stored(), SStart);
    EXPECT_EQ(Form->Sites().Count(), test::FeedRow(3));
    // The menu's entries are off too.
    bool Handled = false;
    g_signal_emit_by_name(Form->Sites().List.gobj(), "popup-menu", &Handled);
    for (Gtk::Widget *W : Form->Sites().Menu.get_children()) {
      auto *Entry = dynamic_cast<Gtk::MenuItem *>(W);
      if (Entry && (Entry->get_label() == "Edit" || Entry->get_label() == "Delete")) {
        EXPECT_FALSE(Entry->get_sensitive()) << Entry->get_label();
      }
    }
    Form->Sites().Menu.popdown();
  }
  // A feed's row turns them on again.
  Form->Sites().Select(test::FeedRow(0));
  EXPECT_TRUE(Form->EditBt.get_sensitive());
  EXPECT_TRUE(Form->DeleteBt.get_sensitive());
  // A view's name is no feed's: a feed may take it.
  Answer({"Starred", "http://s/"});
  Form->AddBtClick();
  EXPECT_EQ(Stored().back(), "Starred=http://s/");
  EXPECT_EQ(Rows().back(), "Starred=http://s/");
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(3));
}

TEST_F(MainFormFeeds, AWriteErrorReachesTheErrorBox) {
  const std::string Saved = Form->SettingsPath();
  Form->SetSettingsPath("/nonexistent-folder/vesk/settings.ini");
  Answer({"Delta", "http://d/"});
  Form->AddBt.clicked(); // through the button, as a user clicks it
  Form->SetSettingsPath(Saved);
  ASSERT_EQ(Dialogs.Shown.size(), 3u);
  EXPECT_EQ(Dialogs.Shown[2].Kind, TBoxKind::Error);
  EXPECT_EQ(Dialogs.Shown[2].Caption, SAppTitle);
  EXPECT_NE(Dialogs.Shown[2].Text.find("/nonexistent-folder/vesk/settings.ini"), std::string::npos);
  EXPECT_EQ(Dialogs.Shown[2].Text.back(), '.');
  EXPECT_EQ(Stored(), SStart);
}

// A change the settings file refuses (a value with a line break, or a file that can't be written)
// is taken back whole: records, rows and file stay as they were, and later changes are saved.
TEST_F(MainFormFeeds, ARefusedSaveLeavesListRowsAndFileAsTheyWere) {
  struct TCase {
    const char *Name;
    std::function<void()> Run;
  };
  const std::string Unwritable = "/nonexistent-folder/vesk/settings.ini";
  const TCase Cases[] = {
      {"add",
       [&] {
         Answer({"Delta", "http://d/\n"});
         Form->AddBt.clicked();
       }},
      {"edit",
       [&] {
         Form->Sites().Select(test::FeedRow(1));
         Answer({"Beta2", "http://b2/\n"});
         Form->EditBt.clicked();
       }},
      {"delete",
       [&] {
         Form->Sites().Select(test::FeedRow(1));
         Dialogs.Confirmations = {true};
         const std::string Saved = Form->SettingsPath();
         Form->SetSettingsPath(Unwritable);
         Form->DeleteBt.clicked();
         Form->SetSettingsPath(Saved);
       }},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    Dialogs.Shown.clear();
    C.Run();
    ASSERT_FALSE(Dialogs.Shown.empty());
    EXPECT_EQ(Dialogs.Shown.back().Kind, TBoxKind::Error);
    TStrings InMemory;
    for (const auto &F : Form->Feeds())
      InMemory.push_back(F->Name + "=" + F->Address);
    EXPECT_EQ(InMemory, SStart);
    EXPECT_EQ(Rows(), SStart);
    EXPECT_EQ(Stored(), SStart);
    // The rows still lead to live records: editing through one reads and saves them.
    Form->Sites().Select(test::FeedRow(1));
    Answer({"Beta", "http://b/"});
    Form->EditBtClick();
    EXPECT_EQ(Dialogs.Shown.back(),
              (TShownBox{TBoxKind::Input, "Editing RSS feed", "Enter feed address", "http://b/"}));
    EXPECT_EQ(Stored(), SStart);
  }
  // Nothing refused stays behind to make later saves fail.
  Answer({"Delta", "http://d/"});
  Form->AddBtClick();
  EXPECT_EQ(Stored(), (TStrings{"Alpha=http://a/", "Beta=http://b/", "Gamma=http://g/", "Delta=http://d/"}));
}

// A double-click starts a download only on a row; below the rows it does nothing, whatever is
// selected. (An address without "://" makes the start fail at once with its box, so no network.)
TEST_F(MainFormFeeds, DoubleClickBelowTheRowsDoesNothing) {
  Form.reset();
  Start({{"One", "no address"}, {"Two", "no address either"}});
  test::PumpUntil([&] { return Form->Sites().List.get_bin_window() && Form->Sites().List.get_bin_window()->get_height() > 0; },
                  5000);
  Form->Sites().Select(test::FeedRow(0));
  ASSERT_TRUE(test::DoubleClickBelowTheRows(Form->Sites().List, test::FeedRow(2)));
  test::PumpFor(100);
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(Form->Sites().Selected(), test::FeedRow(0));

  test::DoubleClickRow(Form->Sites().List, test::FeedRow(1));
  ASSERT_TRUE(test::PumpUntil([&] { return !Dialogs.Shown.empty(); }, 5000));
  EXPECT_EQ(Dialogs.Shown[0], (TShownBox{TBoxKind::Information, "Information", "Error downloading file.", ""}));
}

} // namespace
} // namespace vesk
