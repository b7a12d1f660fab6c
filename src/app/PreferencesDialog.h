// The Preferences dialog: the background refresh interval, notifications, reading Atom and RSS
// 1.0 feeds, finding a web page's feed, pages following a dark desktop, the sync account and the
// words that hide items (kept in the store, not in the settings file). Behind an interface, so tests
// answer it.
#pragma once

#include "app/PreferencesSyncSection.h"
#include "library/MutedWords.h"
#include "support/ReaderSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Window;
class Dialog;
}

namespace vesk {

constexpr const char *SPreferencesTitle = "Preferences";
constexpr const char *SRefreshLabel = "Refresh feeds in the background:";
constexpr const char *SNotifyLabel = "Show a notification when new items arrive";
constexpr const char *SFormatsLabel = "Read Atom and RSS 1.0 feeds too";
constexpr const char *SJsonFormatLabel = "Read JSON feeds too";
constexpr const char *SDiscoverLabel = "Find the feed of a web page";
constexpr const char *SPageStyleLabel = "Pages follow the desktop's dark style";
constexpr const char *SLocalDatesLabel = "Show a feed's dates in local time";
constexpr const char *SMutedLabel = "Hide items containing:";
constexpr const char *SMutedEveryFeed = "Every feed";

// The words that hide items as the dialog edits them, and the feeds an entry may be for (the Sites
// list's: key, name).
struct TMutedChoices {
  std::vector<TMutedEntry> Entries;
  std::vector<std::pair<std::string, std::string>> Feeds;
};

class IPreferencesDialog {
public:
  virtual ~IPreferencesDialog() = default;
  // Shows Settings for editing; true with Settings changed when the user saves, false when cancelled.
  virtual bool Edit(TReaderSettings &Settings) = 0;
  // The same with the sections below the settings: the sync account's and the words that hide
  // items (either may be absent); they change too when the user saves. A dialog without those
  // sections leaves them as they were.
  virtual bool Edit(TReaderSettings &Settings, TSyncPreferences *Sync, TMutedChoices *Muted) {
    (void)Sync;
    (void)Muted;
    return Edit(Settings);
  }
};

// The GTK dialog, modal over Parent.
class TGtkPreferencesDialog : public IPreferencesDialog {
public:
  explicit TGtkPreferencesDialog(Gtk::Window *Parent) : FParent(Parent) {}
  bool Edit(TReaderSettings &Settings) override { return Run(Settings, nullptr, nullptr); }
  bool Edit(TReaderSettings &Settings, TSyncPreferences *Sync, TMutedChoices *Muted) override {
    return Run(Settings, Sync, Muted);
  }
  // The dialog is built and run here; tests may answer it through this hook instead of a person
  // (it gets the dialog, shown and ready, and returns the response).
  std::function<int(Gtk::Dialog &Dialog)> Answer;

private:
  bool Run(TReaderSettings &Settings, TSyncPreferences *Sync, TMutedChoices *Muted);

  Gtk::Window *FParent; // not owned
};

} // namespace vesk
