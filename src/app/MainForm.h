// The main window: the feed list, the item list and the loading chain's messages, whose stages
// run in its TFeedLoader (download, load, read); it lists what the loader read.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/FeedList.h"
#include "app/FeedPasswordDialog.h"
#include "app/ItemsPane.h"
#include "app/SitesPane.h"
#include "app/UndoBar.h"
#include "chain/FeedLoader.h"
#include "content/EnclosureOpener.h"
#include "chain/UndoOffer.h"
#include "chain/ViewRules.h"
#include "app/PreferencesDialog.h"
#include "library/Library.h"
#include "library/LibrarySearcher.h"
#include "library/ReaderEvents.h"
#include "library/ReaderMarks.h"
#include "library/ReaderMemory.h"
#include "chain/StatusLine.h"
#include "refresh/BackgroundCounts.h"
#include "refresh/Refresher.h"
#include "sync/SyncDriver.h"
#include "controls/Accessible.h"
#include "controls/ProgressCyl.h"
#include "controls/RegionBt.h"
#include "feedtext/PageColours.h"
#include "feedtext/RssRecords.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopLook.h"
#include "platform/Dialogs.h"
#include "platform/MessageQueue.h"
#include "support/ReaderSettings.h"
#include "support/SettingsRecords.h"
#include "support/SyncSettings.h"
#include "support/WindowPlace.h"

namespace vesk {

class TContentForm;
class TFeedStatusDialog;
class TDropURLTarget;
class IPasswordSeal;

class TMainForm : public Gtk::Window {
public:
  // Runs FormCreate. Dialogs must outlive the window.
  explicit TMainForm(IDialogService &Dialogs);
  ~TMainForm() override; // runs FormDestroy

  TMainForm(const TMainForm &) = delete;
  TMainForm &operator=(const TMainForm &) = delete;

  // The content window, created after this one; not owned.
  void SetContentForm(TContentForm *Form);

  // Controls, by their names.
  Gtk::EventBox TopPanel;
  Gtk::Image TopImage; // the strip picture, at 1, 1 under the caption
  Gtk::Label CaptionLabel;
  TRegionBt MinimizeBt{rsMinimize}, ExitBt{rsExit};
  Gtk::Notebook PageControl;
  Gtk::Box SitesTab{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box ItemTab{Gtk::ORIENTATION_VERTICAL};
  Gtk::Fixed CtrlPanel;
  Gtk::Button DownloadBt;
  Gtk::Label ItemsLabel;
  TProgressCyl ProgressBar;
  Gtk::Fixed BottomPanel;
  Gtk::Button AddBt, EditBt, DeleteBt, AboutBt;
  // Above the Items list after an item is deleted: "Item deleted." with an "Undo" button, for a while.
  TUndoBar UndoBar{[this](const std::function<void()> &Handler) { Guarded(Handler); }};

  // The two lists, each with its widget, rows and context menu.
  TSitesPane &Sites() { return FSites; }
  TItemsPane &Items() { return FItems; }

  // Handlers; public so tests can drive the window as a user would.
  void FormShow();
  void FormClose();
  void DownloadBtClick();
  void SiteListDblClick();
  void AddBtClick();
  void EditBtClick();
  void DeleteBtClick();
  void AboutBtClick();
  void MinimizeBtClick();
  void ExitBtClick();
  void ItemListDblClick();
  // Marks every item of a feed read: on the "Sites" tab the selected feed, on the "Items" tab the
  // feed listed there (the context menus' entry and Ctrl+M). On a view, the view's items; on
  // "All unread", after a question, every unread item.
  void MarkAllReadClick();

  // The library. The rows above the feeds in the Sites list are its views; feeds start at FirstFeedRow.
  static constexpr int FirstFeedRow = TSitesPane::FirstFeedRow;
  // Lists a view's kept items from the store, newest first, with their feeds (no download); false
  // while a feed is being loaded (it lists itself when read).
  bool ShowView(TLibraryView View);
  // Opens the search entry (Ctrl+F); Escape there returns to the list shown before.
  void SearchClick();
  // Star or unstar the selected item (Ctrl+T); mark it unread again (Ctrl+U).
  void StarClick();
  void MarkUnreadClick();
  // Deletes the selected item from the library at once ("Delete item", the Delete key on the item
  // list); UndoBar offers it back (Undo, Ctrl+Z) until UndoSeconds after the last key or click.
  void DeleteItemClick();
  void UndoDeleteClick();
  // Shows the next unread item of the list shown, else the first of "All unread" (Ctrl+N).
  void NextUnreadClick();
  // The library over the reader's store; null while the store is off.
  TLibrary *Library() { return FLibrary.get(); }
  // The one door of the user's marks; its announcements move the lists' rows and counts.
  TReaderMarks &Marks() { return FMarks; }
  // What the background tells (a feed changed, its state, the feed list), heard by the lists.
  TReaderEvents &Events() { return FEvents; }
  // The drop target's events: a dragged link becomes a feed.
  void DropURLTargetDragOver(int &Effect);
  void DropURLTargetDrop(int &Effect);
  TDropURLTarget &DropURLTarget() { return *FDropURLTarget; }
  // Adds the feeds of an OPML file (a dropped file, or one handed over by a second start): one
  // atomic save, the Sites tab with the new rows, a box with the summary or the refusal.
  void ImportOpmlFile(const std::string &File);
  // The Sites menu's "Import subscriptions..." and "Export subscriptions...": a file chooser, then
  // the import above, or the list written as OPML to the file chosen.
  void ImportSubscriptionsClick();
  void ExportSubscriptionsClick();

  // The background refresh (MainFormRefresh.cpp): every feed now, and the preferences dialog.
  void RefreshAllClick();
  // "Pause updates" / "Resume updates" on the selected feed: a paused feed is fetched by no
  // refresh and its items leave the views; the Sites list tells a row's state.
  void PauseClick();
  void PreferencesClick();
  // Where notifications go (not owned; none: no notification) and who answers the preferences
  // dialog (not owned; none: the GTK dialog). Both must outlive the window.
  void SetNotifier(INotifier *Notifier) { FNotifier = Notifier; }
  void SetPreferencesDialog(IPreferencesDialog *Dialog) { FPreferences = Dialog; }
  // "Feed status..." of the Sites menu (MainFormBackground.cpp).
  void FeedStatusClick();
  TFeedStatusDialog *FeedStatus() { return FFeedStatus.get(); }
  TRefresher &Refresher() { return *FRefresher; }

  // Sync with a Tiny Tiny RSS server (MainFormSync.cpp). Who serves sync's sessions and queue (set
  // before the window is shown; none: the reader's store and the account's server), and how long
  // the quit waits for the queue.
  void SetSyncBackend(std::shared_ptr<ISyncBackend> Backend) { FSyncBackend = std::move(Backend); }
  void SetSyncQuitSeconds(double Seconds) { FSyncQuitSeconds = Seconds; }
  // The seal of the sync password (none: the user's, NewUserPasswordSeal).
  void SetSyncSeal(std::function<std::unique_ptr<IPasswordSeal>()> Make) { FSyncSeal = std::move(Make); }
  // Sync as it runs now; null until the window is shown.
  TSyncDriver *Sync() { return FSync.get(); }

  // Feeds behind a password (MainFormFeeds.cpp); a test gives its own keyring.
  void SetFeedKeyring(std::unique_ptr<IFeedKeyring> Keyring);
  TFeedPasswords &Passwords() { return *FPasswords; }
  TFeedPasswordDialog &PasswordDialog() { return *FPasswordDialog; }
  const TSyncLogin &SyncLogin() const { return FSyncLogin; }

  // Links handed over from outside (the command line, a second start): raises the window, shows
  // the "Sites" tab and adds each link by the rules of a dropped one, in order; a link that is no
  // feed is refused with a message naming it.
  void AddLinks(const std::vector<std::string> &Links);

  // Stage handlers of the posted messages.
  void WMFeedDownload(intptr_t Index);
  void WMFeedLoad();
  void WMFeedParse();
  void WMFeedShow();

  // Starts the chain at its load stage with a file already downloaded (tools and benchmarks);
  // the file is deleted at the end as a download's would be. False while a chain runs.
  bool LoadDownloadedFile(const std::string &FileName);

  // Settings and feed list (start sequence, saving, the site list).
  void LoadSettingsAndFeeds();
  void FillSiteList();

  // Where the reader's memory lives; set before the window is shown (tests), else the user's
  // data and cache folders are used.
  void SetStorePaths(std::string StorePath, std::string KeptFolder);
  // The reader's memory; opened when the window is first shown.
  TReaderMemory &Memory() { return *FMemory; }

  // State, for the window's own parts and for tests.
  const TFeedList &Feeds() const { return *FFeeds; }
  // The loading chain: its records, its download and whether it runs.
  TFeedLoader &Loader() { return *FLoader; }
  const TFeedLoader &Loader() const { return *FLoader; }

  // "Show hidden items" of the Items list's context menu (MainFormItems.cpp): a feed's hidden items
  // are listed too, dimmed; the feed listed now is listed again.
  void SetShowHiddenItems(bool On);
  bool ShowHiddenItems() const { return FShowHidden; }

  // Runs a handler; an exception escaping it reaches the dialog service's error box.
  void Guarded(const std::function<void()> &Handler);

  IDialogService &Dialogs() { return FDialogs; }

  // The run's settings: the settings file, the temporary folder (with a trailing "/") for
  // downloads, the proxy in force and the about page's links. Set when the window is created.
  const std::string &SettingsPath() const { return FSettingsPath; }
  void SetSettingsPath(std::string Path) { FSettingsPath = std::move(Path); }
  const std::string &TempFolder() const { return FTempFolder; }
  void SetTempFolder(std::string Folder) { FTempFolder = std::move(Folder); }
  TProxy &Proxy() { return FProxy; }
  const TPopups &Popups() const { return FPopups; }
  // The [Reader] preferences, read with the other settings when the window is first shown.
  const TReaderSettings &Reader() const { return FReader; }
  // The colours of the page built now: the dark style while PageStyle=system and the desktop
  // prefers dark (asked anew for each page), else the design's.
  const TPageColours &PageColours();
  // The desktop's look as last followed; null until a page was built with PageStyle=system.
  const TDesktopLookWatch *DesktopLook() const { return FDesktopLook.get(); }

protected:
  void on_show() override;
  bool on_delete_event(GdkEventAny *Event) override;

private:
  void FormCreate();
  void FormDestroy();
  void BuildControls();
  void BuildButtons(); // MinimizeBt and ExitBt, in one place so their look can be swapped
  void ApplyLook();
  // The panes' signals, the mark service's and the background's events, joined to the window.
  void ConnectPanes();
  void ConnectEvents();
  TItemsPane::THost ItemsHost();
  TStatusLine::THost StatusHost();

  bool TopPanelMouseDown(GdkEventButton *Event);
  void SiteListSelectItem();
  void ShowChannelPage();
  void ShowItemPage(const TRssItem *Item);
  // Shows the page of the item in row Index and marks it read.
  void ShowItemRow(int Index);
  // Lists the feed's items the chain read in the emptied item list, less those the store leaves
  // out (a hidden one listed, dimmed, while "Show hidden items" is on).
  void ListFeedItems();
  // The words that hide items edited in the preferences (MainFormItems.cpp): kept in the store and
  // applied to every kept item; the counts and the list shown follow.
  void ApplyMutedEntries(const std::vector<TMutedEntry> &Entries);
  // The feed's listing shown again from the items the chain read (none listed now: nothing).
  void RelistFeed();
  // The feeds of the Sites list by key, with their names, for an entry of the words that hide items.
  std::vector<std::pair<std::string, std::string>> MutedFeedChoices() const;

  // The lists' context menus (MainFormMenus.cpp).
  void BuildContextMenus();
  // Whatever follows a mark once the mark service announced it: the lists' rows and counts, sync's
  // queue, the notification, the status line.
  void MarkChanged(const TMarkChange &Change);
  // A background fetch recorded a feed: its row, the notification, the status line.
  void RefreshFeedChanged(const std::string &Address);
  // The keys of a feed's starred items (empty when none is, or the store is off).
  std::vector<std::string> StarredKeys(const std::string &FeedKey);
  // Marks a view's items read; on "All unread", after a question, every unread item.
  void MarkViewRead(TLibraryView View);
  // The selected item's place in the library; false without one, or without a library.
  bool SelectedItemRef(TItemRef &Ref);
  // The store's channel fields of a feed (empty when unknown).
  TRssHead KeptChannel(const std::string &FeedKey);
  // Edit, Delete, Star/Unstar, Pause/Resume and Delete item as the selected rows allow.
  void UpdateMenuEntries();
  // A feed's memory goes when no feed of the list has its address any more.
  void ForgetUnusedFeed(const std::string &FeedKey);
  // Says once, in the status line, that the store can't be written (when it can't).
  void TellStoreFailure();
  void ShowPage(const std::string &Html);
  bool PagesDarkNow();
  // The content window's place to keep: where it stands or last stood in this run, else the place
  // read at start.
  TKeptPlace ContentPlaceToKeep() const;

  // Keyboard use and what screen readers see (MainFormMenus.cpp).
  void SetUpAccess();
  bool FormKeyPress(GdkEventKey *Event);

  std::vector<std::string> SiteNames() const;
  void SetUpRefresh();
  void SetUpPasswords(TFeedLoader::THost &Loader);
  bool MoveFeedLogins(TFeedList &Feeds);
  void EditFeedLogin(const std::string &OldAddress, const std::string &NewAddress);
  // Sync (MainFormSync.cpp): made once the store is open, with the account read from the settings.
  void StartSync();
  std::unique_ptr<IPasswordSeal> NewSyncSeal() const;
  void SyncApply(const TSyncOutcome &Outcome);
  // The feeds kept though the sync server lists none: the sentence and the action in Preferences.
  void OfferKeptFeeds(TSyncPreferences &Sync);
  void RemoveKeptFeeds();
  // What a change of the feed list means to the server: feeds new here are subscribed, feeds gone are unsubscribed.
  void TellSyncFeedChanges(const std::map<std::string, std::string> &Before);
  std::map<std::string, std::string> FeedKeys() const; // feed key -> address
  // Saves the sync account typed in Preferences (the keys, the sealed password) and applies it.
  void SaveSyncAccount(const TSyncPreferences &Typed);
  void StartRefresh(); // once the feed list is loaded
  // The round's notification goes once every item is read.
  void WithdrawNoticeWhenAllRead();
  bool MoveFeedAddress(const std::string &Address, const std::string &NewAddress);
  // A dropped link's feed: the name rule, the "Sites" tab, the list saved and shown.
  void AddLinkFeed(const std::string &Url, const std::string &Title);
  // Applies Change to FFeeds, saves the list and rebuilds the rows; a save the settings file
  // refuses takes the change back whole (its error goes on to the error box).
  void ChangeFeeds(const std::function<void(TFeedList &)> &Change);
  // The position in FFeeds of the record a row of the Sites list points at; -1 when none.
  int FeedPosition(int Row) const;
  // What a reading changes in the list (MainFormFeeds.cpp).
  void UsePageFeed(const std::string &OldAddress, const std::string &NewAddress);
  // A feed refused only for its format (off in the settings): the once-per-format offer to read it,
  // true when taken (MainFormFeeds.cpp); the feed at Address is then downloaded again.
  bool OfferFormat(TOtherFeedKind Kind);
public:
  // An enclosure link clicked on an item page: its desktop program, the browser, or the offer to
  // save it (MainForm.cpp).
  void OpenEnclosure(const std::string &Address, const std::string &Type);
  bool SavingEnclosure() const;
private:
  void FeedFormatOff(const std::string &Address, TOtherFeedKind Kind);
  void NameAfterChannel(const std::string &Address, const TRssHead &Head);

  IDialogService &FDialogs;
  TContentForm *FContentForm = nullptr; // not owned
  std::unique_ptr<TEnclosureOpener> FEnclosures; // made at the first enclosure opened
  std::string FSettingsPath;
  std::string FTempFolder;
  TProxy FProxy;
  TPopups FPopups;
  TReaderSettings FReader;
  TKeptPlace FContentPlace; // the content window's place as read at start
  TMessageQueue FMessages;
  std::unique_ptr<TDropURLTarget> FDropURLTarget;

  // The layout's containers.
  Gtk::Box FFormBox{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box FTopBox{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Fixed FTopFixed; // TopImage with CaptionLabel over it
  Gtk::Label FSitesTabLabel, FItemsTabLabel;
  TSmallImages FImageList1 = MakeSmallImages(); // before the panes, which show them
  TSitesPane FSites{FImageList1};
  TItemsPane FItems{FImageList1, ItemsHost()};
  Glib::RefPtr<Gtk::CssProvider> FCss;
  std::unique_ptr<TStatusAnnouncer> FStatusAnnouncer; // ItemsLabel's changes, read out
  TStatusLine FStatusLine{StatusHost()}; // what the background's texts do to ItemsLabel

  std::unique_ptr<TFeedList> FFeeds;
  std::string FStorePath, FKeptFolder;    // empty: the user's folders
  std::unique_ptr<TReaderMemory> FMemory; // before FLoader, which uses it
  std::unique_ptr<IFeedKeyring> FFeedKeyring;
  std::unique_ptr<TFeedPasswords> FPasswords; // before FLoader and FRefresher, which use it
  std::unique_ptr<TFeedPasswordDialog> FPasswordDialog;
  std::unique_ptr<TLibrary> FLibrary;     // over FMemory's store, once it is open
  std::unique_ptr<TBackgroundCounts> FViewCounter; // the views' counts while a refresh records
  TReaderMarks FMarks{*FMemory};          // after FMemory
  TReaderEvents FEvents;
  std::unique_ptr<TLibrarySearcher> FSearcher; // the search box's, on a worker of its own
  // Context menu entries that change with the selected row.
  struct TMenuEntries {
    Gtk::MenuItem *Edit = nullptr, *Delete = nullptr, *Star = nullptr, *Unread = nullptr;
    Gtk::MenuItem *Pause = nullptr, *DeleteItem = nullptr;
    Gtk::CheckMenuItem *ShowHidden = nullptr;
  } FEntries;
  Glib::RefPtr<Gtk::GestureMultiPress> FUndoClicks; // any click in the window keeps the offer
  bool FShowHidden = false; // "Show hidden items", for this run
  // The chain's stages and state; after FProxy and FTempFolder, which it reads.
  std::unique_ptr<TFeedLoader> FLoader;
  // The background refresh and what it records into (FMemory); after FProxy and FTempFolder, which it reads.
  std::unique_ptr<IRefreshStore> FRefreshStore;
  std::unique_ptr<TRefresher> FRefresher;
  std::unique_ptr<TFeedStatusDialog> FFeedStatus; // reads FProxy and FTempFolder
  sigc::connection FRefreshTimer;
  INotifier *FNotifier = nullptr;             // not owned
  IPreferencesDialog *FPreferences = nullptr; // not owned
  std::unique_ptr<TGtkPreferencesDialog> FGtkPreferences;
  std::unique_ptr<TDesktopLookWatch> FDesktopLook; // started by the first page with PageStyle=system

  std::shared_ptr<ISyncBackend> FSyncBackend;
  std::unique_ptr<TSyncDriver> FSync; // after the memory, whose store it uses
  sigc::connection FSyncTimer;
  TSyncLogin FSyncLogin;
  double FSyncQuitSeconds = QuitSendSeconds;
  std::function<std::unique_ptr<IPasswordSeal>()> FSyncSeal;
  bool FApplyingSync = false; // the server's own changes to the list are not sent back to it
  std::string FJustFetched; // a feed whose background fetch a double-click waited for, and that ended well
  bool FShown = false;
  bool FDestroyed = false;
};

} // namespace vesk
