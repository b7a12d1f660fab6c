// The dialog service: message boxes, the one-line input query, the Yes/No confirmation and the
// default error box, behind one interface so tests can answer them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vesk {

constexpr const char *SAppTitle = "Vesk RSS News Reader";

enum class TFileChoice { Open, Save };

// The files a chooser offers first: a name and its patterns ("*.opml"); all files are offered too.
struct TFileFilter {
  std::string Name;
  std::vector<std::string> Patterns;
};

class IDialogService {
public:
  virtual ~IDialogService() = default;
  // Information icon, caption "Information", OK.
  virtual void ShowInformation(const std::string &Text) = 0;
  // No icon, the application's title as caption, OK.
  virtual void ShowPlain(const std::string &Text) = 0;
  // Error icon, the application's title, the text with a full stop added when it lacks one.
  virtual void ShowError(const std::string &Text) = 0;
  // Question with Yes and No; true for Yes.
  virtual bool Confirm(const std::string &Text) = 0;
  // One-line input: Value holds the default on entry and the edited text when accepted; false,
  // Value unchanged, when cancelled or closed. Typing stops at 255 characters, but a longer default
  // is shown and given back whole unless changed; pasted text keeps its first line.
  virtual bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) = 0;
  // A file chooser to open a file, or to save one (a file there is replaced only once the user
  // agrees): Path holds the name offered on entry (Save) and the chosen file's path when
  // accepted; false, Path unchanged, when cancelled.
  virtual bool ChooseFile(TFileChoice Kind, const std::string &Title, const TFileFilter &Filter, std::string &Path) = 0;
};

// The error box's text: Text with "." appended unless it already ends in one.
std::string ErrorBoxText(const std::string &Text);

// Modal GTK dialogs over the given parent (may be null; may be changed later).
class TGtkDialogService : public IDialogService {
public:
  explicit TGtkDialogService(Gtk::Window *Parent = nullptr, std::string Title = SAppTitle);
  void SetParent(Gtk::Window *Parent) { FParent = Parent; }

  void ShowInformation(const std::string &Text) override;
  void ShowPlain(const std::string &Text) override;
  void ShowError(const std::string &Text) override;
  bool Confirm(const std::string &Text) override;
  bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) override;
  bool ChooseFile(TFileChoice Kind, const std::string &Title, const TFileFilter &Filter, std::string &Path) override;

private:
  Gtk::Window *FParent; // not owned
  std::string FTitle;
};

} // namespace vesk
