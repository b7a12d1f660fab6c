// The main window: the feed list, the loading chain (download, load, read, list) and the item
// list. It owns the feed records, the item records, the rebuilt feed text and the download file.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/FeedList.h"
#include "controls/ProgressCyl.h"
#include "controls/RegionBt.h"
#include "feedtext/RssRecords.h"
#include "net/Download.h"
#include "platform/Dialogs.h"
#include "platform/HttpCli.h"
#include "platform/MessageQueue.h"
#include "platform/XmlDocument.h"
#include "support/LineList.h"

namespace vesk {

class TContentForm;
class TDropURLTarget;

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

  THttpCli HttpCli;
  TXmlDocument XMLDoc;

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
  // The drop target's events: a dragged link becomes a feed.
  void DropURLTargetDragOver(int &Effect);
  void DropURLTargetDrop(int &Effect);
  TDropURLTarget &DropURLTarget() { return *FDropURLTarget; }
  // Adds the feeds of an OPML file (a dropped file, or one handed over by a second start): one
  // atomic save, the Sites tab with the new rows, a box with the summary or the refusal.
  void ImportOpmlFile(const std::string &File);

  // Stage handlers of the posted messages.
  void WMFeedDownload(intptr_t Index);
  void WMFeedLoad();
  void WMFeedParse();
  void WMFeedShow();

  // Starts the chain at its load stage with a file already downloaded (tools and benchmarks);
  // the file is deleted at the end as a download's would be. False while a chain runs.
  bool LoadDownloadedFile(const std::string &FileName);

  void ShowProgress(int64_t Value);
  void FreeRssItems();
  void ReleaseDownload();

  // Settings and feed list (start sequence, saving, the site list).
  void LoadSettingsAndFeeds();
  void FillSiteList();

  // State, for the window's own parts and for tests.
  const TFeedList &Feeds() const { return *FFeeds; }
  const TRssItemList *RssItems() const { return FRssItems.get(); }
  const TRssHead &RssHead() const { return FRssHead; }
  const std::string &TempFileName() const { return FTempFileName; }
  bool RssTextHeld() const { return FRssText != nullptr; }
  bool ChainRunning() const { return FChainRunning; }
  int64_t ProgressTag() const { return FProgressTag; }

  // Rows of the two lists (-1: none selected).
  int SiteListSelected() const;
  void SelectSiteRow(int Index);
  int SiteListCount() const;
  std::string SiteListCell(int Row, int Column) const;
  int ItemListSelected() const;
  void SelectItemRow(int Index);
  int ItemListCount() const;
  std::vector<std::string> ItemListColumns() const;
  std::string ItemListCell(int Row, int Column) const;

  // Runs a handler; an exception escaping it reaches the dialog service's error box.
  void Guarded(const std::function<void()> &Handler);

  IDialogService &Dialogs() { return FDialogs; }

protected:
  void on_show() override;
  bool on_delete_event(GdkEventAny *Event) override;

private:
  struct TSiteColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> Image;
    Gtk::TreeModelColumn<Glib::ustring> Name;
    Gtk::TreeModelColumn<Glib::ustring> Address;
    Gtk::TreeModelColumn<TFeed *> Feed; // not owned
    TSiteColumns() { add(Image); add(Name); add(Address); add(Feed); }
  };
  struct TItemColumnsRec : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> Image;
    Gtk::TreeModelColumn<Glib::ustring> Title;
    Gtk::TreeModelColumn<Glib::ustring> Date;
    Gtk::TreeModelColumn<Glib::ustring> Category;
    Gtk::TreeModelColumn<TRssItem *> Item; // not owned
    TItemColumnsRec() { add(Image); add(Title); add(Date); add(Category); add(Item); }
  };

  void FormCreate();
  void FormDestroy();
  void BuildControls();
  void BuildButtons(); // MinimizeBt and ExitBt, in one place so their look can be swapped
  void ApplyLook();
  void MakeImageList();

  bool TopPanelMouseDown(GdkEventButton *Event);
  bool SiteListButtonPress(GdkEventButton *Event);
  bool ItemListButtonPress(GdkEventButton *Event);
  void SiteListSelectItem();
  void ItemListSelectItem();
  void ShowChannelPage();
  void ShowItemPage(const TRssItem *Item);
  void ShowPage(const std::string &Html);

  // Loading chain plumbing.
  void HttpCliDocBegin(int64_t ContentLength);
  void HttpCliDocData(int64_t RcvdCount);
  void HttpCliDocEnd();
  void HttpCliCookie(const std::string &Data, bool &Accept);
  void HttpCliRequestDone(THttpRequest RqType, uint16_t ErrCode);
  void XMLDocAsyncLoad(int State);
  void XMLDocAfterOpen();
  void XMLDocAfterClose();
  void XMLDocLoadFailed();
  void RestoreDownloadControls();
  void EndChain();

  std::vector<std::string> SiteNames() const;
  void FocusSiteRow(int Index);

  IDialogService &FDialogs;
  TContentForm *FContentForm = nullptr; // not owned
  TMessageQueue FMessages;
  std::unique_ptr<TDropURLTarget> FDropURLTarget;

  // The layout's containers.
  Gtk::Box FFormBox{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box FTopBox{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Fixed FTopFixed; // TopImage with CaptionLabel over it
  Gtk::ScrolledWindow FSiteScroll, FItemScroll;
  Gtk::Label FSitesTabLabel, FItemsTabLabel;
  TSiteColumns FSiteColumns;
  TItemColumnsRec FItemColumns;
  Glib::RefPtr<Gtk::ListStore> FSiteStore, FItemStore;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> FImageList1;
  Glib::RefPtr<Gtk::CssProvider> FCss;

  // Owned state (see the class comment).
  std::unique_ptr<TLineList> FRssText;     // absent between downloads
  TRssHead FRssHead;
  std::unique_ptr<TRssItemList> FRssItems; // absent until a reading finds a channel
  std::unique_ptr<TFeedList> FFeeds;
  std::string FTempFileName;

  TTempFile FTempFile;          // the receive stream while a body is stored
  int64_t FProgressTag = 0;     // the stage's denominator (64-bit: downloads past 21 MB)
  bool FChainRunning = false;   // from WMFeedDownload to the chain's last stage
  bool FFillingItems = false;   // selection events while the list is rebuilt show nothing
  bool FShown = false;
  bool FDestroyed = false;
};

} // namespace vesk
