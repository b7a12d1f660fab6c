// The Preferences dialog: the background refresh interval, notifications, reading Atom and RSS
// 1.0 feeds, finding a web page's feed, pages following a dark desktop, and the sync account. Behind
// an interface, so tests answer it.
#pragma once

#include "app/PreferencesSyncSection.h"
#include "support/ReaderSettings.h"

#include <functional>
#include <memory>

namespace Gtk {
class Window;
class Dialog;
}

namespace vesk {

constexpr const char *SPreferencesTitle = "Preferences";
constexpr const char *SRefreshLabel = "Refresh feeds in the background:";
constexpr const char *SNotifyLabel = "Show a notification when new items arrive";
constexpr const char *SFormatsLabel = "Read Atom and RSS 1.0 feeds too";
constexpr const char *SDiscoverLabel = "Find the feed of a web page";
constexpr const char *SPageStyleLabel = "Pages follow the desktop's dark style";

class IPreferencesDialog {
public:
  virtual ~IPreferencesDialog() = default;
  // Shows Settings for editing; true with Settings changed when the user saves, false when cancelled.
  virtual bool Edit(TReaderSettings &Settings) = 0;
  // The same with the sync account's section; Sync changed too when the user saves. A dialog
  // without that section leaves Sync as it was.
  virtual bool Edit(TReaderSettings &Settings, TSyncPreferences &Sync) {
    (void)Sync;
    return Edit(Settings);
  }
};

// The GTK dialog, modal over Parent.
class TGtkPreferencesDialog : public IPreferencesDialog {
public:
  explicit TGtkPreferencesDialog(Gtk::Window *Parent) : FParent(Parent) {}
  bool Edit(TReaderSettings &Settings) override;
  bool Edit(TReaderSettings &Settings, TSyncPreferences &Sync) override;
  // The dialog is built and run here; tests may answer it through this hook instead of a person
  // (it gets the dialog, shown and ready, and returns the response).
  std::function<int(Gtk::Dialog &Dialog)> Answer;

private:
  Gtk::Window *FParent; // not owned
  bool Run(TReaderSettings &Settings, TSyncPreferences *Sync);
};

} // namespace vesk
