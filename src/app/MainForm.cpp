// The main window: its controls, its look, and its create, show, close and destroy handlers.
#include "app/MainForm.h"

#include "app/FeedStatusDialog.h"
#include "chain/PipelineRules.h"
#include "app/Settings.h"
#include "content/ContentForm.h"
#include "content/ContentResources.h"
#include "controls/DropURLTarget.h"
#include "controls/WindowFrame.h"
#include "feedtext/PageBuilder.h"
#include "platform/PasswordSeal.h"
#include "platform/SystemProxyReader.h"
#include "support/BuiltinTexts.h"
#include "support/DataFolder.h"
#include "support/IniFile.h"
#include "support/Scrambler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unistd.h>

namespace vesk {

namespace {

constexpr const char *SFormCss = R"(
window.vesk-main, .vesk-main notebook, .vesk-main notebook > stack, .vesk-main .vesk-panel {
  background-color: #FFE6D9; background-image: none; }
.vesk-main { font-family: "Liberation Sans", "DejaVu Sans", sans-serif; font-size: 8pt; }
.vesk-main .vesk-strip { background-color: #FF7735; }
.vesk-main .vesk-caption { color: #FFFFFF; font-family: "Liberation Serif", serif; font-weight: bold;
  font-size: 8pt; }
.vesk-main treeview.view:not(:selected) { background-color: #FFF2EC; color: #000000; }
.vesk-main .vesk-panel > label { color: #000000; }
.vesk-main treeview.view:selected { background-color: #3377CC; color: #FFFFFF; }
.vesk-main button { padding: 0; min-height: 0; min-width: 0; border-radius: 0; }
.vesk-main .vesk-stripbt { background: #FF7735; color: #FFFFFF; border: none; box-shadow: none;
  font-size: 8pt; font-weight: bold; }
.vesk-main .vesk-stripbt:hover { background: #FFA448; }
.vesk-main notebook tab { min-height: 0; padding: 1px 4px; }
)";

void SetHandCursor(Gtk::Widget &Widget) {
  Widget.signal_realize().connect([&Widget] {
    if (auto Window = Widget.get_window())
      Window->set_cursor(HandCursor(Widget.get_display()));
  });
}

} // namespace

TMainForm::TMainForm(IDialogService &Dialogs)
    : FDialogs(Dialogs), FFeeds(std::make_unique<TFeedList>()), FMemory(std::make_unique<TReaderMemory>()) {
  BuildControls();
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  if (FContentForm) {
    SetContentPagesDark(nullptr); // the content window may outlive this window
    TWebView::SetEnclosureOpener(nullptr);
  }
  // The keyboard lets go first: the window's own end would otherwise touch a control gone before it.
  unset_focus();
  // The pages go before their tab labels, which are destroyed first as members. With the tabs
  // hidden first, a screen reader told of each removed page asks the notebook for no tab label
  // of a page it no longer holds (GTK's page accessible would, with a critical each time).
  PageControl.set_show_tabs(false);
  PageControl.remove_page(ItemTab);
  PageControl.remove_page(SitesTab);
}

void TMainForm::SetContentForm(TContentForm *Form) {
  FContentForm = Form;
  if (FContentForm) {
    FContentForm->signal_home_request().connect([this] { Guarded([this] { ShowChannelPage(); }); });
    FContentForm->signal_about_request().connect([this] { Guarded([this] { AboutBtClick(); }); });
    // The content window hid while it had the keyboard: the keyboard comes back here.
    FContentForm->signal_focus_return().connect([this] { present(gtk_get_current_event_time()); });
    // The program's own "vesk" pages follow the built pages' style.
    SetContentPagesDark([this] { return PagesDarkNow(); });
    TWebView::SetEnclosureOpener(
        [this](const std::string &Address, const std::string &Type) { Guarded([&] { OpenEnclosure(Address, Type); }); });
  }
}

void TMainForm::BuildControls() {
  set_decorated(false);
  set_default_size(250, 400);
  set_size_request(250, 300);
  get_style_context()->add_class("vesk-main");

  // Title strip: a grip for moving the window, with the caption and the two buttons.
  TopPanel.set_size_request(-1, 20);
  TopPanel.get_style_context()->add_class("vesk-strip");
  TopPanel.add(FTopBox);
  CaptionLabel.get_style_context()->add_class("vesk-caption");
  TopImage.set_size_request(150, 18);
  FTopFixed.put(TopImage, 1, 1);
  FTopFixed.put(CaptionLabel, 6, 3);
  FTopBox.pack_start(FTopFixed, Gtk::PACK_SHRINK);
  BuildButtons();
  TopPanel.add_events(Gdk::BUTTON_PRESS_MASK);
  TopPanel.signal_button_press_event().connect(sigc::mem_fun(*this, &TMainForm::TopPanelMouseDown), false);
  FFormBox.pack_start(TopPanel, Gtk::PACK_SHRINK);

  // "Sites": the control panel, the feed list and the bottom panel.
  CtrlPanel.set_size_request(-1, 30);
  CtrlPanel.get_style_context()->add_class("vesk-panel");
  DownloadBt.set_label("Download");
  DownloadBt.set_size_request(80, 26);
  DownloadBt.signal_clicked().connect([this] { Guarded([this] { DownloadBtClick(); }); });
  CtrlPanel.put(DownloadBt, 2, 2);
  ItemsLabel.set_xalign(0);
  CtrlPanel.put(ItemsLabel, 90, 2);
  ProgressBar.ApplyMainWindowLook();
  ProgressBar.SetMax(100);
  ProgressBar.SetPosition(0);
  ProgressBar.SetShowText(false);
  ProgressBar.SetSize(150, 14);
  CtrlPanel.put(ProgressBar, 87, 16);
  SitesTab.pack_start(CtrlPanel, Gtk::PACK_SHRINK);

  SitesTab.pack_start(FSites.Scroll, Gtk::PACK_EXPAND_WIDGET);

  BottomPanel.set_size_request(-1, 25);
  BottomPanel.get_style_context()->add_class("vesk-panel");
  AddBt.set_label("Add");
  EditBt.set_label("Edit");
  DeleteBt.set_label("Delete");
  int X = 2;
  for (Gtk::Button *Bt : {&AddBt, &EditBt, &DeleteBt}) {
    Bt->set_size_request(50, 21);
    BottomPanel.put(*Bt, X, 2);
    X += 52;
  }
  AboutBt.set_relief(Gtk::RELIEF_NONE);
  SetTimedHint(AboutBt, "About...");
  AboutBt.set_image(*Gtk::manage(new Gtk::Image(FImageList1[siFeed])));
  AboutBt.set_size_request(23, 21);
  SetHandCursor(AboutBt);
  BottomPanel.put(AboutBt, 222, 2);
  AddBt.signal_clicked().connect([this] { Guarded([this] { AddBtClick(); }); });
  EditBt.signal_clicked().connect([this] { Guarded([this] { EditBtClick(); }); });
  DeleteBt.signal_clicked().connect([this] { Guarded([this] { DeleteBtClick(); }); });
  AboutBt.signal_clicked().connect([this] { Guarded([this] { AboutBtClick(); }); });
  SitesTab.pack_start(BottomPanel, Gtk::PACK_SHRINK);

  // "Items": the search entry (while open) and the item list; its columns are set by each listing.
  ItemTab.pack_start(FItems.SearchEntry, Gtk::PACK_SHRINK);
  ItemTab.pack_start(FItems.Scroll, Gtk::PACK_EXPAND_WIDGET);
  // Above the list (and below the search entry).
  ItemTab.pack_start(UndoBar, Gtk::PACK_SHRINK);
  ItemTab.reorder_child(UndoBar, 1);
  // Ctrl+Z undoes while the offer stands; any key or click in the window gives it its time again.
  signal_key_press_event().connect(
      [this](GdkEventKey *Key) {
        if (!UndoBar.Offered())
          return false;
        if ((Key->state & GDK_CONTROL_MASK) && (Key->keyval == GDK_KEY_z || Key->keyval == GDK_KEY_Z)) {
          Guarded([this] { UndoDeleteClick(); });
          return true;
        }
        UndoBar.Touch();
        return false;
      },
      false);
  FUndoClicks = Gtk::GestureMultiPress::create(*this);
  FUndoClicks->set_propagation_phase(Gtk::PHASE_CAPTURE);
  FUndoClicks->signal_pressed().connect([this](int, double, double) {
    if (UndoBar.Offered())
      UndoBar.Touch();
  });

  FSitesTabLabel.set_text("Sites");
  FItemsTabLabel.set_text("Items");
  FSitesTabLabel.set_size_request(100, 14);
  FItemsTabLabel.set_size_request(100, 14);
  PageControl.append_page(SitesTab, FSitesTabLabel);
  PageControl.append_page(ItemTab, FItemsTabLabel);
  PageControl.set_current_page(0);
  FFormBox.pack_start(PageControl, Gtk::PACK_EXPAND_WIDGET);

  add(FFormBox);
  ApplyLook();
  BuildContextMenus();
  SetUpAccess();
  ConnectPanes();
  FFormBox.show_all();

  FMessages.SetHandler(WM_FEEDDOWNLOAD, [this](intptr_t Index) { Guarded([this, Index] { WMFeedDownload(Index); }); });
  FMessages.SetHandler(WM_FEEDLOAD, [this](intptr_t) { Guarded([this] { WMFeedLoad(); }); });
  FMessages.SetHandler(WM_FEEDPARSE, [this](intptr_t) { Guarded([this] { WMFeedParse(); }); });
  FMessages.SetHandler(WM_FEEDSHOW, [this](intptr_t) { Guarded([this] { WMFeedShow(); }); });

  TFeedLoader::THost Loader;
  Loader.Post = [this](unsigned Message) { FMessages.Post(Message); };
  Loader.SetStatus = [this](const std::string &Text) { ItemsLabel.set_text(Text); };
  Loader.SetProgressTag = [this](int Tag) { ProgressBar.Tag = Tag; };
  Loader.SetProgressPosition = [this](int Position) { ProgressBar.SetPosition(Position); };
  Loader.EnableDownload = [this](bool Enabled) { DownloadBt.set_sensitive(Enabled); };
  Loader.ProcessMessages = [] { ProcessMessages(); };
  Loader.Guarded = [this](const std::function<void()> &Handler) { Guarded(Handler); };
  Loader.ReaderSettings = [this] { return FReader; };
  Loader.UsePageFeed = [this](const std::string &Old, const std::string &New) { UsePageFeed(Old, New); };
  Loader.FeedRead = [this](const std::string &Address, const TRssHead &Head) { NameAfterChannel(Address, Head); };
  SetUpPasswords(Loader);
  Loader.FormatOff = [this](const std::string &Address, TOtherFeedKind Kind) { FeedFormatOff(Address, Kind); };
  FLoader = std::make_unique<TFeedLoader>(FDialogs, FProxy, FTempFolder, std::move(Loader));
  FLoader->SetMemory(FMemory.get());
  FLoader->SetPasswords(FPasswords.get());
  SetUpRefresh();
  ConnectEvents();
}

TItemsPane::THost TMainForm::ItemsHost() {
  TItemsPane::THost Host;
  Host.ProgressStart = [this](int64_t Last) { FLoader->SetProgressTag(Last); };
  Host.Progress = [this](int64_t Done) { FLoader->ShowProgress(Done); };
  Host.ProgressEnd = [this] { ProgressBar.SetPosition(0); };
  Host.Status = [this] { return std::string(ItemsLabel.get_text()); };
  Host.SetStatus = [this](const std::string &Text) { ItemsLabel.set_text(Text); };
  Host.Guarded = [this](const std::function<void()> &Handler) { Guarded(Handler); };
  return Host;
}

TStatusLine::THost TMainForm::StatusHost() {
  TStatusLine::THost Host;
  Host.ChainRunning = [this] { return FLoader->ChainRunning(); };
  Host.Shown = [this] { return std::string(ItemsLabel.get_text()); };
  Host.Show = [this](const std::string &Text) { ItemsLabel.set_text(Text); };
  return Host;
}

void TMainForm::BuildButtons() {
  // Region buttons with the program's pictures, hints "Minimize" and "Exit" shown over their
  // shapes only, and the hand cursor there.
  for (TRegionBt *Bt : {&MinimizeBt, &ExitBt}) {
    Bt->set_valign(Gtk::ALIGN_START);
    Bt->set_margin_top(1);
  }
  ExitBt.set_margin_end(1);
  // Kept at the same distance from the right edge (183 and 208 in the first 250-pixel width).
  FTopBox.pack_end(ExitBt, Gtk::PACK_SHRINK);
  FTopBox.pack_end(MinimizeBt, Gtk::PACK_SHRINK);
  MinimizeBt.signal_click().connect([this] { Guarded([this] { MinimizeBtClick(); }); });
  ExitBt.signal_click().connect([this] { Guarded([this] { ExitBtClick(); }); });
}

void TMainForm::ApplyLook() {
  FCss = Gtk::CssProvider::create();
  FCss->load_from_data(SFormCss);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), FCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void TMainForm::FormCreate() {
  ApplyApplicationLook(); // the hint colour; each hint stays up for its pause (SetTimedHint)
  PaintTitleStrip(StripCornerColour, StripBaseColour, TopImage);
  FSettingsPath = GetSettingsPath();
  FTempFolder = GetTempFolder();
  const std::string Caption = UnscrambleText(SCaption);
  set_title(Caption);
  CaptionLabel.set_text(Caption);
  SetSettingsStartValues(FProxy, FPopups);
  FDropURLTarget = std::make_unique<TDropURLTarget>();
  FDropURLTarget->Attach(*this);
  FDropURLTarget->OnDragOver.connect([this](int &Effect) { Guarded([&] { DropURLTargetDragOver(Effect); }); });
  FDropURLTarget->OnDrop.connect([this](int &Effect) { Guarded([&] { DropURLTargetDrop(Effect); }); });
}

void TMainForm::on_show() {
  Gtk::Window::on_show();
  if (!FShown) {
    FShown = true;
    Guarded([this] { FormShow(); });
  }
}

void TMainForm::FormShow() { LoadSettingsAndFeeds(); }

void TMainForm::LoadSettingsAndFeeds() {
  TSettings::THost Host;
  Host.GetWindowPosition = [this](int &Left, int &Top) { get_position(Left, Top); };
  Host.MoveWindow = [this](int Left, int Top) { move(Left, Top); };
  Host.FillSiteList = [this] { FillSiteList(); };
  Host.ShowAboutPage = [this] { AboutBtClick(); };
  Host.ReportError = [this](const std::string &Text) { FDialogs.ShowError(Text); };
  auto Seal = NewUserPasswordSeal();
  TSystemProxyReader ProxySource;
  TSettings Settings(FSettingsPath, FProxy, FPopups, *FFeeds, *Seal, ProxySource, Host);
  // The memory first: the site list shows its counts.
  const TStoreOpen Opened = FMemory->Open(FStorePath.empty() ? GetStorePath() : FStorePath,
                                          FStorePath.empty() ? GetKeptCopyFolder() : FKeptFolder);
  if (FMemory->Store()) {
    FLibrary = std::make_unique<TLibrary>(*FMemory->Store());
    FSearcher = std::make_unique<TLibrarySearcher>(FMemory->StorePath());
    FMarks.SetLibrary(FLibrary.get());
    FItems.SetSearcher(FSearcher.get());
    FViewCounter = std::make_unique<TBackgroundCounts>(
        FMemory->StorePath(), [this](const TViewCounts &Counts) { Guarded([&] { FSites.ShowViewCounts(Counts); }); });
  }
  Settings.StartSequence();
  FContentPlace = Settings.ContentPlace();
  FReader = ReadReaderSettings(Settings.Text());
  FItems.LocalDates = FReader.LocalDates;
  FSyncLogin = ReadSyncSettings(Settings.Text());
  if (Opened == TStoreOpen::Recreated)
    FDialogs.ShowPlain(SStoreRecreated);
  TellStoreFailure();
  FMemory->StartChores(FReader.KeepDays);
  StartSync(); // before the refresh, which leaves the sync server's feeds to it
  StartRefresh();
}

bool TMainForm::on_delete_event(GdkEventAny *) {
  Guarded([this] { FormClose(); });
  return false; // the close is never refused
}

void TMainForm::FormClose() {
  TSettings::THost Host;
  Host.GetWindowPosition = [this](int &Left, int &Top) { get_position(Left, Top); };
  Host.GetContentPlace = [this] { return ContentPlaceToKeep(); };
  Host.ReportError = [this](const std::string &Text) { FDialogs.ShowError(Text); };
  auto Seal = NewUserPasswordSeal();
  TSystemProxyReader ProxySource;
  TSettings Settings(FSettingsPath, FProxy, FPopups, *FFeeds, *Seal, ProxySource, Host);
  Settings.SaveSettings();
  // Marks made here go to the sync server, but the quit waits only so long; the rest goes next time.
  if (FSync)
    FSync->Quit(FSyncQuitSeconds);
}

void TMainForm::FormDestroy() {
  if (FDestroyed)
    return;
  FDestroyed = true;
  FRefreshTimer.disconnect();
  // A deletion still offered back stands.
  UndoBar.Finish();
  FRefresher.reset(); // its fetches end before the records they would report to
  FSyncTimer.disconnect();
  FSync.reset(); // a call still running finishes on its own thread, reporting to no one
  FLoader->FreeRssItems();
  if (FFeeds)
    FreeFeedList(*FFeeds);
  FLoader->DiscardDownload();
  if (FDropURLTarget)
    FDropURLTarget->Detach();
}

void TMainForm::SetStorePaths(std::string StorePath, std::string KeptFolder) {
  FStorePath = std::move(StorePath);
  FKeptFolder = std::move(KeptFolder);
}

void TMainForm::MinimizeBtClick() { MinimizeApplication(); }

void TMainForm::ExitBtClick() {
  // The close handler saves the settings, then the window goes and the message loop ends.
  close();
}

bool TMainForm::TopPanelMouseDown(GdkEventButton *Event) {
  if (Event->type != GDK_BUTTON_PRESS || Event->button != 1)
    return false;
  begin_move_drag(static_cast<int>(Event->button), static_cast<int>(Event->x_root), static_cast<int>(Event->y_root),
                  Event->time);
  return true;
}

void TMainForm::Guarded(const std::function<void()> &Handler) {
  try {
    Handler();
  } catch (const std::exception &E) {
    FDialogs.ShowError(E.what());
  } catch (const Glib::Exception &E) {
    FDialogs.ShowError(E.what());
  }
}

void TMainForm::AboutBtClick() { ShowPage(BuildAboutPage(FPopups, PageColours())); }

void TMainForm::ShowPage(const std::string &Html) {
  if (!FContentForm)
    return;
  FContentForm->ShowHtml(Html);
  int Left = 0, Top = 0;
  get_position(Left, Top);
  // Without a place read at start the whole run places the window beside the main window, as a
  // reader without the keys always did; the place it ends at is still written at close.
  if (!FContentPlace.Any()) {
    FContentForm->ShowContentWindow(Left, Top, get_width());
    return;
  }
  const TKeptPlace Kept = ContentPlaceToKeep();
  // A kept place stands in for the default; one that no monitor shows any more is brought back.
  std::vector<TMonitorArea> Monitors;
  Glib::RefPtr<Gdk::Display> Display = get_display();
  for (int I = 0, N = Display->get_n_monitors(); I < N; ++I) {
    Glib::RefPtr<Gdk::Monitor> Monitor = Display->get_monitor(I);
    Gdk::Rectangle Whole, Work;
    Monitor->get_geometry(Whole);
    Monitor->get_workarea(Work);
    TMonitorArea Area{{Whole.get_x(), Whole.get_y(), Whole.get_width(), Whole.get_height()},
                      {Work.get_x(), Work.get_y(), Work.get_width(), Work.get_height()}};
    // The primary monitor first: it wins a tie.
    Monitors.insert(Monitor->is_primary() ? Monitors.begin() : Monitors.end(), Area);
  }
  const TRect Place = KeptOrDefault(Kept, TContentForm::DefaultPlace(Left, Top, get_width()));
  FContentForm->ShowContentWindowAt(PullOntoWorkArea(Place, Monitors, TContentForm::MinWidth, TContentForm::MinHeight));
}

TKeptPlace TMainForm::ContentPlaceToKeep() const {
  TRect Place;
  if (FContentForm && FContentForm->LastPlace(Place))
    return TKeptPlace{Place.X, Place.Y, Place.W, Place.H};
  return FContentPlace;
}

// The built pages' style: the desktop's look asked for each page while PageStyle=system, and the
// dark preference lent to web pages through GTK.
bool TMainForm::PagesDarkNow() {
  bool Dark = false;
  if (FReader.PageStyle == TPageStyle::System) {
    // Started with the first page that asks: a reader keeping the design's pages never talks to
    // the portal.
    if (!FDesktopLook) {
      FDesktopLook = std::make_unique<TDesktopLookWatch>();
      FDesktopLook->Start();
    }
    Dark = PagesDark(FReader.PageStyle, FDesktopLook->Read());
  }
  // Web pages reached from ours see the same preference (and lose it with the choice).
  if (FDesktopLook)
    FDesktopLook->LendDarkToWebPages(Dark);
  return Dark;
}

const TPageColours &TMainForm::PageColours() { return PageColoursFor(PagesDarkNow()); }

// Enclosures clicked on item pages: TEnclosureOpener decides and saves; the window lends it the
// message boxes, the status line and the proxy in force.
void TMainForm::OpenEnclosure(const std::string &Address, const std::string &Type) {
  if (!FEnclosures) {
    TEnclosureOpener::THost Host;
    Host.SetStatus = [this](const std::string &Text) { ItemsLabel.set_text(Text); };
    Host.OpenOutside = [](const std::string &Uri) { TWebView::HandOutside(Uri); };
    Host.SetUpRequest = [this](THttpCli &Cli) { SetUpFeedRequest(Cli, FProxy, Cli.URL); };
    FEnclosures = std::make_unique<TEnclosureOpener>(FDialogs, std::move(Host));
  }
  FEnclosures->Open(Address, Type);
}

bool TMainForm::SavingEnclosure() const { return FEnclosures && FEnclosures->Saving(); }

} // namespace vesk
