// The error box's full stop rule and the scripted dialog service that the window tests use.
#include "platform/Dialogs.h"
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::TBoxKind;
using vesk::test::TScriptedDialogs;

TEST(Dialogs, ErrorBoxAddsAFullStopOnlyWhenMissing) {
  const std::pair<const char *, const char *> Cases[] = {
      {"Element does not contain a single text node", "Element does not contain a single text node."},
      {"Already ends.", "Already ends."},
      {"", "."},
      {"Ends with ...", "Ends with ..."},
      {"Question?", "Question?."},
      {"Trailing space ", "Trailing space ."},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(ErrorBoxText(C.first), C.second) << C.first;
}

TEST(Dialogs, ScriptedServiceRecordsAndAnswers) {
  TScriptedDialogs D;
  IDialogService &S = D;
  S.ShowInformation("Error downloading file.");
  S.ShowPlain("Error, no RSS format.");
  S.ShowError("Bad thing");
  D.Confirmations = {true};
  EXPECT_TRUE(S.Confirm("Feed \"A\" will be deleted, continue?"));
  EXPECT_FALSE(S.Confirm("again")); // nothing queued: No
  D.Answers = {std::string("New name"), std::nullopt, std::string(300, 'x')};
  std::string V = "old";
  EXPECT_TRUE(S.InputQuery("Editing RSS feed", "Enter feed name", V));
  EXPECT_EQ(V, "New name");
  EXPECT_FALSE(S.InputQuery("Editing RSS feed", "Enter feed address", V));
  EXPECT_EQ(V, "New name"); // unchanged when cancelled
  EXPECT_TRUE(S.InputQuery("c", "p", V));
  EXPECT_EQ(V.size(), 255u);
  EXPECT_FALSE(S.InputQuery("c", "p", V)); // queue empty: cancelled

  ASSERT_EQ(D.Shown.size(), 9u);
  EXPECT_EQ(D.Shown[0], (test::TShownBox{TBoxKind::Information, "Information", "Error downloading file.", ""}));
  EXPECT_EQ(D.Shown[1], (test::TShownBox{TBoxKind::Plain, "Vesk RSS News Reader", "Error, no RSS format.", ""}));
  EXPECT_EQ(D.Shown[2], (test::TShownBox{TBoxKind::Error, "Vesk RSS News Reader", "Bad thing.", ""}));
  EXPECT_EQ(D.Shown[5], (test::TShownBox{TBoxKind::Input, "Editing RSS feed", "Enter feed name", "old"}));
  EXPECT_EQ(D.Texts(TBoxKind::Information), std::vector<std::string>{"Error downloading file."});
}
