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
#include "chain/FeedLoader.h"
#include "chain/UndoOffer.h"
#include "chain/ViewRules.h"
#include "app/PreferencesDialog.h"
#include "library/Library.h"
#include "library/LibrarySearcher.h"
#include "library/ReaderMemory.h"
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
  Gtk::TreeView SiteList;
  Gtk::Fixed BottomPanel;
  Gtk::Button AddBt, EditBt, DeleteBt, AboutBt;
  Gtk::TreeView ItemList;
  // "Search items": above ItemList while a search is open (Ctrl+F).
  Gtk::SearchEntry SearchEntry;
  // The lists' context menus (right click, the Menu key, Shift+F10).
  Gtk::Menu SiteMenu, ItemMenu;
  // Above ItemList after an item is deleted: "Item deleted." with an "Undo" button, for a while.
  Gtk::InfoBar UndoBar;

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

  // The library (MainFormLibrary.cpp, MainFormSearch.cpp). The rows above the feeds in SiteList
  // are its views; feeds start at FirstFeedRow.
  static constexpr int FirstFeedRow = ViewRowCount;
  // Lists a view's kept items from the store, newest first, with their feeds (no download); false
  // while a feed is being loaded (it lists itself when read).
  bool ShowView(TLibraryView View);
  // Opens the search entry (Ctrl+F); Escape there returns to the list shown before.
  void SearchClick();
  // Star or unstar the selected item (Ctrl+T); mark it unread again (Ctrl+U).
  void StarClick();
  void MarkUnreadClick();
  // Deletes the selected item from the library at once ("Delete item", the Delete key on the item
  // list); UndoBar offers it back for UndoSeconds.
  void DeleteItemClick();
  void UndoDeleteClick();
  // The undo offer's timer (replaced in tests, which run the time out by hand).
  void SetUndoTimer(TStartTimer Start) { FUndoTimer = std::move(Start); }
  bool UndoOffered() const { return FUndoOffer && FUndoOffer->Standing(); }
  // Shows the next unread item of the list shown, else the first of "All unread" (Ctrl+N).
  void NextUnreadClick();
  // The library over the reader's store; null while the store is off.
  TLibrary *Library() { return FLibrary.get(); }
  // The view listed on the "Items" tab (none: a feed); a search's results may hide it.
  std::optional<TLibraryView> ListedView() const { return FListedView; }
  // True while a search's results are listed; SearchPending while the newest search has not answered.
  bool ShowingResults() const { return bool(FShownBefore.Store); }
  bool SearchPending() const { return FSearchPending; }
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
  // refresh and its items leave the views; SiteListPaused tells a row's state.
  void PauseClick();
  bool SiteListPaused(int Row) const;
  void PreferencesClick();
  // Where notifications go (not owned; none: no notification) and who answers the preferences
  // dialog (not owned; none: the GTK dialog). Both must outlive the window.
  void SetNotifier(INotifier *Notifier) { FNotifier = Notifier; }
  void SetPreferencesDialog(IPreferencesDialog *Dialog) { FPreferences = Dialog; }
  void FeedStatusClick(); // MainFormFeedStatus.cpp
  TFeedStatusDialog *FeedStatus() { return FFeedStatus.get(); }
  TRefresher &Refresher() { return *FRefresher; }
  // The unread items the background refresh counted for a row's feed, and the row's hint (the
  // last fetch's failure, or that the feed is discontinued; empty when well).
  int SiteListNewCount(int Row) const;
  std::string SiteListHint(int Row) const;

  // Sync with a Tiny Tiny RSS server (MainFormSync.cpp). Who serves sync's sessions and queue (set
  // before the window is shown; none: the reader's store and the account's server), and how long
  // the quit waits for the queue.
  void SetSyncBackend(std::shared_ptr<ISyncBackend> Backend) { FSyncBackend = std::move(Backend); }
  void SetSyncQuitSeconds(double Seconds) { FSyncQuitSeconds = Seconds; }
  // The seal of the sync password (none: the user's, NewUserPasswordSeal).
  void SetSyncSeal(std::function<std::unique_ptr<IPasswordSeal>()> Make) { FSyncSeal = std::move(Make); }
  // Sync as it runs now; null until the window is shown.
  TSyncDriver *Sync() { return FSync.get(); }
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
  // Shows Count in the "New" cell of every row whose feed has the memory key FeedKey (see
  // TReaderMemory::FeedKey); an empty cell at zero.
  void SetNewCount(const std::string &FeedKey, int Count);

  // Where the reader's memory lives; set before the window is shown (tests), else the user's
  // data and cache folders are used.
  void SetStorePaths(std::string StorePath, std::string KeptFolder);
  // The reader's memory; opened when the window is first shown.
  TReaderMemory &Memory() { return *FMemory; }

  // State, for the window's own parts and for tests.
  const TFeedList &Feeds() const { return *FFeeds; }
  const TRssItemList *RssItems() const { return FLoader->RssItems(); }
  const TRssHead &RssHead() const { return FLoader->RssHead(); }
  const std::string &TempFileName() const { return FLoader->TempFileName(); }
  bool RssTextHeld() const { return FLoader->RssTextHeld(); }
  bool ChainRunning() const { return FLoader->ChainRunning(); }
  int64_t ProgressTag() const { return FLoader->ProgressTag(); }
  THttpCli &HttpCli() { return FLoader->HttpCli(); }

  // Rows of the two lists (-1: none selected).
  int SiteListSelected() const;
  void SelectSiteRow(int Index);
  int SiteListCount() const;
  std::string SiteListCell(int Row, int Column) const; // 0 the name, 1 the address
  std::string SiteListNewCell(int Row) const;
  int ItemListSelected() const;
  void SelectItemRow(int Index);
  int ItemListCount() const;
  std::vector<std::string> ItemListColumns() const;
  std::string ItemListCell(int Row, int Column) const;
  bool ItemListUnread(int Row) const;
  bool ItemListStarred(int Row) const;
  // Whether a row's item is hidden by the words that hide items (listed, dimmed, while "Show hidden
  // items" is on).
  bool ItemListHidden(int Row) const;
  // "Show hidden items" of the Items list's context menu (MainFormMute.cpp): a feed's hidden items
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
  // prefers dark (asked anew for each page), else the design's (MainFormPageStyle.cpp).
  const TPageColours &PageColours();
  // The desktop's look as last followed; null until a page was built with PageStyle=system.
  const TDesktopLookWatch *DesktopLook() const { return FDesktopLook.get(); }

protected:
  void on_show() override;
  bool on_delete_event(GdkEventAny *Event) override;

private:
  struct TSiteColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> Image;
    Gtk::TreeModelColumn<Glib::ustring> Name;
    Gtk::TreeModelColumn<Glib::ustring> New; // the unread count, empty at zero
    Gtk::TreeModelColumn<Glib::ustring> Address;
    Gtk::TreeModelColumn<TFeed *> Feed; // not owned; null on a view's row
    Gtk::TreeModelColumn<Glib::ustring> Hint; // the last fetch's failure, when it failed
    Gtk::TreeModelColumn<bool> Discontinued;
    Gtk::TreeModelColumn<bool> Paused;
    TSiteColumns() {
      add(Image);
      add(Name);
      add(New);
      add(Address);
      add(Feed);
      add(Hint);
      add(Discontinued);
      add(Paused);
    }
  };
  struct TItemColumnsRec : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> Image;
    Gtk::TreeModelColumn<Glib::ustring> Title;
    Gtk::TreeModelColumn<Glib::ustring> Date;
    Gtk::TreeModelColumn<Glib::ustring> Category;
    Gtk::TreeModelColumn<TRssItem *> Item; // not owned
    Gtk::TreeModelColumn<bool> Unread;
    Gtk::TreeModelColumn<Glib::ustring> Feed; // a kept item's feed name
    Gtk::TreeModelColumn<bool> Starred;
    Gtk::TreeModelColumn<const TLibraryItem *> Kept; // not owned; null on a feed's own row
    Gtk::TreeModelColumn<bool> Hidden; // hidden by the words that hide items: dimmed
    TItemColumnsRec() {
      add(Image);
      add(Title);
      add(Date);
      add(Category);
      add(Item);
      add(Unread);
      add(Feed);
      add(Starred);
      add(Kept);
      add(Hidden);
    }
  };

  void FormCreate();
  void FormDestroy();
  void BuildControls();
  void BuildButtons(); // MinimizeBt and ExitBt, in one place so their look can be swapped
  // The Name column takes what the list shows less the "New" column, so the count stands at the
  // right edge of the shown area.
  void FitSiteColumns();
  void ApplyLook();
  void MakeImageList();

  bool TopPanelMouseDown(GdkEventButton *Event);
  // True when a click of Event falls on a row of View: a double-click on the blank space below
  // the rows does nothing, whatever is still selected.
  static bool ClickOnRow(Gtk::TreeView &View, const GdkEventButton *Event);
  bool SiteListButtonPress(GdkEventButton *Event);
  bool ItemListButtonPress(GdkEventButton *Event);
  void SiteListSelectItem();
  void ItemListSelectItem();
  void ShowChannelPage();
  void ShowItemPage(const TRssItem *Item);
  // The item list's Title column (picture and title, bold while unread).
  Gtk::TreeViewColumn *NewTitleColumn();
  // Empties the item list for a new listing (a search open is closed, the view listed forgotten).
  void ClearItemList();
  // Rebuilds the item list's columns for a listing.
  void SetItemColumns(const TItemColumns &Columns);
  // One row of a listing, as FillItemRows takes it.
  struct TItemRow {
    TRssItem *Item;
    const TLibraryItem *Kept; // null for a feed's own items
    bool Unread, Starred;
    bool Hidden = false;
  };
  // Fills the emptied item list with Count rows, repainting suspended, with the progress shown.
  void FillItemRows(const TItemColumns &Columns, size_t Count, const std::function<TItemRow(size_t)> &Row);
  // The picture of an item's row.
  Glib::RefPtr<Gdk::Pixbuf> ItemPicture(bool Unread, bool Starred) const;
  // Shows the page of the item in row Index and marks it read.
  void ShowItemRow(int Index);
  // Lists the feed's items the chain read in the emptied item list, less those the store leaves
  // out (a hidden one listed, dimmed, while "Show hidden items" is on).
  void ListFeedItems();
  // The words that hide items edited in the preferences (MainFormMute.cpp): kept in the store and
  // applied to every kept item; the counts and the list shown follow.
  void ApplyMutedEntries(const std::vector<TMutedEntry> &Entries);
  void BuildShowHiddenEntry();
  void BuildFeedStatusEntry();
  // The feed's listing shown again from the items the chain read (none listed now: nothing).
  void RelistFeed();
  // The feeds of the Sites list by key, with their names, for an entry of the words that hide items.
  std::vector<std::pair<std::string, std::string>> MutedFeedChoices() const;

  // The reader's memory in the window (MainFormMemory.cpp).
  void BuildContextMenus();
  bool ListButtonPress(Gtk::TreeView &List, Gtk::Menu &Menu, GdkEventButton *Event);
  void PopUpMenu(Gtk::TreeView &List, Gtk::Menu &Menu, const GdkEvent *Event);
  // The row's key and count refreshed after its feed's marks changed.
  void NewCountChanged(const std::string &FeedKey);
  // The library in the window (MainFormLibrary.cpp): the view rows, their counts, the rows' places
  // in the library and what marks change.
  void AddViewRows();
  void ViewCountsChanged();
  // Every row's count again, after marks changed in many feeds at once.
  void AllCountsChanged();
  std::optional<TLibraryView> SelectedView() const;
  // The item of a row in the library; false when it has none (the store is off).
  bool RowRef(const Gtk::TreeModel::Row &Row, TItemRef &Ref) const;
  // The selected item's row and place in the library; false without either, or without a library.
  bool SelectedItemRef(Gtk::TreeModel::Row &Row, TItemRef &Ref);
  // The keys of a feed's starred items (empty when none is, or the store is off).
  std::vector<std::string> StarredKeys(const std::string &FeedKey);
  // Lists kept items (a view's or a search's) in the emptied item list.
  void ListKeptItems(std::vector<TLibraryItem> &Items);
  // Marks the given kept items read, their rows with them.
  void MarkKeptRead(const std::vector<TLibraryItem> &Items);
  // Marks a view's items read; on "All unread", after a question, every unread item.
  void MarkViewRead(TLibraryView View);
  // Shows as read the rows (of the list shown and of the one a search hides) whose items Which takes.
  void MarkRowsRead(const std::function<bool(const TItemRef &)> &Which);
  // The store's channel fields of a feed (empty when unknown).
  TRssHead KeptChannel(const std::string &FeedKey);
  // Edit, Delete, Star/Unstar as the selected rows allow, before a menu shows.
  void UpdateMenuEntries();
  // Pause or Resume, and Delete item, as the selected rows allow (MainFormDeletion.cpp).
  void UpdatePauseAndDeleteEntries();
  // UndoBar and the undo offer it shows (MainFormDeletion.cpp).
  void BuildUndoBar();
  // A write of the library that failed is told as the memory's own.
  void CheckLibrary(bool Ok);
  // The search (MainFormSearch.cpp).
  void SearchChanged();
  // Lists a search's answer (nothing: the store failed) in place of the list shown.
  void ShowFound(std::optional<std::vector<TLibraryItem>> Found, size_t Total);
  // Closes the search entry: Restore brings back the list shown before; else the list is left to
  // the listing that replaces it.
  void CloseSearch(bool Restore);
  void RestoreShownBefore();
  // A feed's memory goes when no feed of the list has its address any more.
  void ForgetUnusedFeed(const std::string &FeedKey);
  // Says once, in the status line, that the store can't be written (when it can't).
  void TellStoreFailure();
  void ShowPage(const std::string &Html);
  bool PagesDarkNow();
  // The content window's place to keep: where it stands or last stood in this run, else the place
  // read at start.
  TKeptPlace ContentPlaceToKeep() const;

  // Keyboard use and what screen readers see (MainFormAccess.cpp).
  void SetUpAccess();
  bool FormKeyPress(GdkEventKey *Event);
  bool SiteListKeyPress(GdkEventKey *Event);
  bool ItemListKeyPress(GdkEventKey *Event);

  std::vector<std::string> SiteNames() const;
  void SetUpRefresh();
  // Sync (MainFormSync.cpp): made once the store is open, with the account read from the settings.
  void StartSync();
  std::unique_ptr<IPasswordSeal> NewSyncSeal() const;
  void SyncApply(const TSyncOutcome &Outcome);
  void ShowSyncFault(const std::string &Text);
  // What a change of the feed list means to the server: feeds new here are subscribed, feeds gone are unsubscribed.
  void TellSyncFeedChanges(const std::map<std::string, std::string> &Before);
  std::map<std::string, std::string> FeedKeys() const; // feed key -> address
  // Saves the sync account typed in Preferences (the keys, the sealed password) and applies it.
  void SaveSyncAccount(const TSyncPreferences &Typed);
  void StartRefresh(); // once the feed list is loaded
  void RefreshFeedChanged(const std::string &Address);
  // The round's notification goes once every item is read.
  void WithdrawNoticeWhenAllRead();
  // The row's picture, hint and text from its feed's last background fetch.
  void ShowFeedState(Gtk::TreeModel::Row &Row);
  bool MoveFeedAddress(const std::string &Address, const std::string &NewAddress);
  // A dropped link's feed: the name rule, the "Sites" tab, the list saved and shown.
  void AddLinkFeed(const std::string &Url, const std::string &Title);
  void FocusSiteRow(int Index);
  // Applies Change to FFeeds, saves the list and rebuilds the rows; a save the settings file
  // refuses takes the change back whole (its error goes on to the error box).
  void ChangeFeeds(const std::function<void(TFeedList &)> &Change);
  // The position in FFeeds of the record a row of SiteList points at; -1 when none.
  int FeedPosition(int Row) const;
  // What a reading changes in the list (MainFormReading.cpp).
  void UsePageFeed(const std::string &OldAddress, const std::string &NewAddress);
  void NameAfterChannel(const std::string &Address, const TRssHead &Head);

  IDialogService &FDialogs;
  TContentForm *FContentForm = nullptr; // not owned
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
  Gtk::ScrolledWindow FSiteScroll, FItemScroll;
  static constexpr int SiteNameWidth = 230, SiteNewWidth = 40, SiteNameMinWidth = 80;
  int FSiteShownWidth = 0; // the Sites list's shown width the columns were fitted to
  Gtk::Label FSitesTabLabel, FItemsTabLabel;
  TSiteColumns FSiteColumns;
  TItemColumnsRec FItemColumns;
  Glib::RefPtr<Gtk::ListStore> FSiteStore, FItemStore;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> FImageList1;
  Glib::RefPtr<Gtk::CssProvider> FCss;
  std::unique_ptr<TStatusAnnouncer> FStatusAnnouncer; // ItemsLabel's changes, read out

  std::unique_ptr<TFeedList> FFeeds;
  std::string FStorePath, FKeptFolder;    // empty: the user's folders
  std::unique_ptr<TReaderMemory> FMemory; // before FLoader, which uses it
  std::unique_ptr<TLibrary> FLibrary;     // over FMemory's store, once it is open
  std::unique_ptr<TLibrarySearcher> FSearcher; // the search box's, on a worker of its own
  bool FSearchPending = false;
  std::vector<TLibraryItem> FViewItems;   // the view listed; rows point into it
  std::optional<TLibraryView> FListedView;
  // The search: its results (rows point into them) and, while they are listed, the list shown
  // before, given back by Escape or an emptied entry.
  std::vector<TLibraryItem> FFoundItems;
  struct TShownBefore {
    Glib::RefPtr<Gtk::ListStore> Store;
    TItemColumns Columns;
    std::optional<TLibraryView> View;
    std::string Status;
  } FShownBefore;
  TItemColumns FShownColumns; // the item list's columns now
  // Context menu entries that change with the selected row.
  Gtk::MenuItem *FEditEntry = nullptr, *FDeleteEntry = nullptr, *FStarEntry = nullptr, *FUnreadEntry = nullptr;
  Gtk::MenuItem *FPauseEntry = nullptr, *FDeleteItemEntry = nullptr;
  // The newest deletion's undo, and the timer it runs on (Glib's unless a test's).
  TStartTimer FUndoTimer;
  std::unique_ptr<TUndoOffer> FUndoOffer;
  Gtk::Label FUndoLabel;
  // Counts the item list's listings: rows a deletion took out go back only into the listing they
  // came from (their records may be gone with a later one).
  uint64_t FListing = 0;
  Gtk::CheckMenuItem *FShowHiddenEntry = nullptr;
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
  bool FApplyingSync = false;  // the server's own changes to the list are not sent back to it
  std::string FSyncStatus;     // sync's last fault on the status line
  std::string FRefreshStatus; // the background refresh's last text on the status line
  std::string FJustFetched; // a feed whose background fetch a double-click waited for, and that ended well
  bool FFillingItems = false; // selection events while the list is rebuilt show nothing
  bool FShown = false;
  bool FDestroyed = false;
};

} // namespace vesk
