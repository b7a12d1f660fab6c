// A dialog service for tests: records every box shown and answers queries and confirmations
// from queues filled by the test (an empty queue cancels / answers No).
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

enum class TBoxKind { Information, Plain, Error, Confirm, Input, FileOpen, FileSave };

struct TShownBox {
  TBoxKind Kind;
  std::string Caption; // "Information", the application's title, or the query's caption
  std::string Text;    // the shown text (error box: with its full stop); query: the prompt
  std::string Default; // query and file chooser: the value offered
  bool operator==(const TShownBox &O) const {
    return Kind == O.Kind && Caption == O.Caption && Text == O.Text && Default == O.Default;
  }
};

class TScriptedDialogs : public IDialogService {
public:
  std::vector<TShownBox> Shown;
  std::deque<std::optional<std::string>> Answers; // input queries: nullopt cancels
  std::deque<bool> Confirmations;                 // Confirm: true is Yes
  std::deque<std::optional<std::string>> Files;   // file choosers: the chosen path; nullopt cancels
  TFileFilter LastFilter;                         // the last chooser's filter
  std::function<void(const TShownBox &)> OnShow;  // runs as each box is shown (e.g. quit a loop)

  void ShowInformation(const std::string &Text) override { Add({TBoxKind::Information, "Information", Text, {}}); }
  void ShowPlain(const std::string &Text) override { Add({TBoxKind::Plain, SAppTitle, Text, {}}); }
  void ShowError(const std::string &Text) override { Add({TBoxKind::Error, SAppTitle, ErrorBoxText(Text), {}}); }
  bool Confirm(const std::string &Text) override {
    Add({TBoxKind::Confirm, SAppTitle, Text, {}});
    if (Confirmations.empty())
      return false;
    bool Yes = Confirmations.front();
    Confirmations.pop_front();
    return Yes;
  }
  bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) override {
    Add({TBoxKind::Input, Caption, Prompt, Value});
    if (Answers.empty())
      return false;
    std::optional<std::string> A = Answers.front();
    Answers.pop_front();
    if (!A)
      return false;
    // An answer stands for typed text, cut at the box's limit; the default given back unchanged
    // stays whole, as the real box keeps it.
    Value = *A == Value ? *A : A->substr(0, 255);
    return true;
  }

  // A file chooser: its title as the caption, the name offered as the default.
  bool ChooseFile(TFileChoice Kind, const std::string &Title, const TFileFilter &Filter, std::string &Path) override {
    Add({Kind == TFileChoice::Save ? TBoxKind::FileSave : TBoxKind::FileOpen, Title, {}, Path});
    LastFilter = Filter;
    if (Files.empty() || !Files.front()) {
      if (!Files.empty())
        Files.pop_front();
      return false;
    }
    Path = *Files.front();
    Files.pop_front();
    return true;
  }

  // Texts of the boxes of one kind, in order.
  std::vector<std::string> Texts(TBoxKind Kind) const {
    std::vector<std::string> R;
    for (const TShownBox &B : Shown)
      if (B.Kind == Kind)
        R.push_back(B.Text);
    return R;
  }

private:
  void Add(const TShownBox &B) {
    Shown.push_back(B);
    if (OnShow)
      OnShow(B);
  }
};

} // namespace vesk::test
