// Feeds behind a password on the real main window, against a SoupServer on 127.0.0.1 whose feed
// asks for a Digest login: a double-click brings up the password dialog (the real one, filled in by
// the test as a person would), a wrong password asks once more, the right one lists the items and,
// with "Remember", lands in the keyring (a test's own); a feed added with "user:password@" keeps its
// address without it and downloads without a question; Edit forgets the password.
#include "MainFormTestKit.h"

#include "app/FeedPasswordDialog.h"
#include "common/LoginServer.h"
#include "common/MemoryKeyring.h"
#include "common/NamedWidget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <optional>

namespace vesk {
namespace {

using test::FindNamed;
using test::TLoginScheme;
using test::TMemoryKeyring;

const char *const FeedText = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Locked</title>"
                             "<item><title>One</title></item><item><title>Two</title></item>"
                             "<item><title>Three</title></item></channel></rss>";

// What the password dialog showed each time, and how the test answered it.
struct TShownDialog {
  std::string Title, Text, User;
  bool Remember;
};

class MainFormPasswords : public test::TMainFormWithStore {
protected:
  void SetUp() override {
    test::StartGtkWithPrivateFolders();
    ASSERT_TRUE(Server.Listening);
  }
  std::string Url() const { return Server.Url(); }

  // Starts the window with the test's keyring and the dialog answered from Typed: each answer
  // fills the dialog's entries and check box and presses OK (nullopt presses Cancel).
  void StartWithKeyring() {
    Start();
    auto Ring = std::make_unique<TMemoryKeyring>();
    Keyring = Ring.get();
    Form->SetFeedKeyring(std::move(Ring));
    Form->PasswordDialog().Answer = [this](Gtk::Dialog &D) {
      auto *User = dynamic_cast<Gtk::Entry *>(FindNamed(D, SUserNameLabel));
      auto *Password = dynamic_cast<Gtk::Entry *>(FindNamed(D, SPasswordLabel));
      auto *Remember = dynamic_cast<Gtk::CheckButton *>(FindNamed(D, SRememberLabel));
      EXPECT_TRUE(User && Password && Remember);
      std::string Text;
      for (Gtk::Widget *W : D.get_content_area()->get_children())
        if (auto *L = dynamic_cast<Gtk::Label *>(W))
          Text = L->get_text();
      Shown.push_back(
          {D.get_title(), Text, User ? std::string(User->get_text()) : "", Remember && Remember->get_active()});
      if (Typed.empty() || !Typed.front().first.has_value() || !User || !Password || !Remember) {
        if (!Typed.empty())
          Typed.pop_front();
        return static_cast<int>(Gtk::RESPONSE_CANCEL);
      }
      User->set_text("ann");
      Password->set_text(*Typed.front().first);
      Remember->set_active(Typed.front().second);
      const int Response = Typed.front().first == "forget" ? ForgetResponse : static_cast<int>(Gtk::RESPONSE_OK);
      Typed.pop_front();
      return Response;
    };
  }

  // Double-clicks the feed's row as a person would and waits for the chain's end.
  void DoubleClickFeed(int Position = 0) {
    ASSERT_TRUE(test::PumpUntil([&] { return Form->get_mapped() && Form->Sites().List.get_bin_window(); }, 10000));
    Form->PageControl.set_current_page(0);
    Form->Sites().Select(test::FeedRow(Position));
    // A row added meanwhile is clicked once the list has laid it out where it is.
    const int Row = test::FeedRow(Position);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
          Gdk::Rectangle Cell;
          Form->Sites().List.get_cell_area(Gtk::TreeModel::Path(std::to_string(Row)), *Form->Sites().List.get_column(0), Cell);
          Gtk::TreeModel::Path At;
          return Cell.get_height() > 0 &&
                 Form->Sites().List.get_path_at_pos(Cell.get_x() + 5, Cell.get_y() + Cell.get_height() / 2, At) &&
                 At.to_string() == std::to_string(Row);
        },
        5000));
    test::DoubleClickRow(Form->Sites().List, Row);
    ASSERT_TRUE(test::PumpUntil([&] { return Form->Loader().ChainRunning(); }, 5000)) << "the double-click started nothing";
    ASSERT_TRUE(test::PumpUntil([&] { return !Form->Loader().ChainRunning(); }, 30000)) << "the chain never ended";
    test::PumpFor(50);
  }

  test::TLoginFeedServer Server{TLoginScheme::Digest, FeedText};
  TMemoryKeyring *Keyring = nullptr;                             // the window's
  std::deque<std::pair<std::optional<std::string>, bool>> Typed; // password, Remember
  std::vector<TShownDialog> Shown;
};

TEST_F(MainFormPasswords, DoubleClickAsksAgainOnceAfterAWrongPasswordThenListsTheItems) {
  test::WriteCurrentSettings({{"Locked", Url()}});
  StartWithKeyring();
  Typed = {{std::string("wrong"), false}, {std::string("secret"), true}};
  DoubleClickFeed();
  ASSERT_EQ(2u, Shown.size());
  EXPECT_EQ(SPasswordTitle, Shown[0].Title);
  EXPECT_EQ("The feed at 127.0.0.1 asks for a user name and password.\nThe server says: \"Vesk test\"", Shown[0].Text);
  EXPECT_EQ(std::string(SLoginRefused) + "\n" + Shown[0].Text, Shown[1].Text);
  EXPECT_FALSE(Shown[0].Remember);
  EXPECT_EQ(3, Form->Items().Count());
  EXPECT_EQ("3 items ready", Form->ItemsLabel.get_text());
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Remembered: in the keyring, never in the settings file.
  ASSERT_EQ(1u, Keyring->Items.size());
  EXPECT_EQ("secret", Keyring->Items.begin()->second.Password);
  EXPECT_EQ(std::vector<std::string>{"Locked=" + Url()}, test::StoredFeeds());

  // The next double-click goes through with the kept password, without a question.
  DoubleClickFeed();
  EXPECT_EQ(2u, Shown.size());
  EXPECT_EQ(3, Form->Items().Count());
}

TEST_F(MainFormPasswords, CancelLeavesTheDownloadsOwnBox) {
  test::WriteCurrentSettings({{"Locked", Url()}});
  StartWithKeyring();
  Typed = {{std::nullopt, false}};
  DoubleClickFeed();
  EXPECT_EQ(1u, Shown.size());
  EXPECT_EQ(std::vector<std::string>{"Error, cannot download (code 401)"}, Dialogs.Texts(test::TBoxKind::Information));
  EXPECT_EQ(0, Form->Items().Count());
  EXPECT_TRUE(Keyring->Items.empty());
}

TEST_F(MainFormPasswords, AnAddressTypedWithItsLoginKeepsItInTheKeyringOnlyAndEditForgetsIt) {
  test::WriteCurrentSettings({});
  StartWithKeyring();
  const std::string WithLogin = "http://ann:secret@" + Url().substr(std::strlen("http://"));
  Dialogs.Answers = {std::string("Locked"), WithLogin};
  Form->AddBtClick();
  ASSERT_EQ(std::vector<std::string>{"Locked=" + Url()}, test::StoredFeeds());
  EXPECT_EQ(Url(), Form->Sites().Cell(test::FeedRow(0), 1));
  ASSERT_EQ(1u, Keyring->Items.size());
  EXPECT_EQ("ann", Keyring->Items.begin()->second.User);
  DoubleClickFeed();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(3, Form->Items().Count());

  // Edit, keeping name and address: the password's own step forgets it.
  Form->Sites().Select(test::FeedRow(0));
  Dialogs.Answers = {std::string("Locked"), Url()};
  Typed = {{std::string("forget"), true}};
  Form->EditBtClick();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ(SFeedPasswordTitle, Shown[0].Title);
  EXPECT_EQ("ann", Shown[0].User);
  EXPECT_TRUE(Shown[0].Remember);
  EXPECT_TRUE(Keyring->Items.empty());
  // Now the feed asks again.
  Typed = {{std::nullopt, false}};
  DoubleClickFeed();
  EXPECT_EQ(2u, Shown.size());
}

} // namespace
} // namespace vesk
