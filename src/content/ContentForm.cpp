// The content window: layout, the browser's events, the title strip and the grip.
#include "content/ContentForm.h"

#include "content/ContentGlyphs.h"
#include "content/ContentResources.h"
#include "controls/WindowFrame.h"
#include "feedtext/PageBuilder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace vesk {

// The item pages' enclosure links are the ones the browser view hands to the desktop.
static_assert(std::string_view(EnclosureLinkBase) == TWebView::EnclosureBase);

// Defined here so that the header needs neither the glyph count nor the drawing code. Normal,
// Disabled and ButtonImages share the TContentGlyph index. WrkImages holds the three animation
// frames at 0 to 2 and the picture shown after a download at 3.
struct TContentForm::TGlyphs {
  std::array<Glib::RefPtr<Gdk::Pixbuf>, cgCount> Normal, Disabled;
  std::array<Glib::RefPtr<Gdk::Pixbuf>, 4> WrkImages;
  std::array<Gtk::Image, cgCount> ButtonImages;
};

namespace {

// The selectors match the names and classes that FormCreate gives the widgets, so renaming one
// there drops its style without any error. Each rule starts at #ContentForm because the provider
// serves the whole screen and would otherwise restyle other windows.
const char ContentCss[] = R"css(
#ContentForm { background-color: #FFE6D9; font-family: "Liberation Sans", Tahoma, sans-serif; font-size: 11px; }
#ContentForm #TopPanel { background-color: #FF7735; }
#ContentForm #CaptionLabel { color: #FFFFFF; font-family: "Liberation Serif", "Times New Roman", serif;
  font-weight: bold; font-size: 11px; }
#ContentForm #CloseBt { min-height: 0; min-width: 0; padding: 0; margin: 0; border: none; border-radius: 0 0 4px 4px;
  box-shadow: none; background-image: none; background-color: #D9531A; color: #FFFFFF; font-size: 10px; }
#ContentForm #CloseBt:hover { background-color: #FF9A62; }
#ContentForm #CloseBt:active { background-color: #B8400F; }
#ContentForm .CtrlButton { min-height: 0; min-width: 0; padding: 0; margin: 0; }
#ContentForm #WebPanel { background-color: #FFE6D9; }
#ContentForm .StatusPanel { border: 1px solid #E3C4B4; border-radius: 0; }
#ContentForm #StatusText { padding-left: 3px; padding-right: 3px; }
#ContentForm progressbar trough, #ContentForm progressbar progress { min-height: 12px; }
)css";

void InstallCss() {
  // One provider covers the screen for the life of the process; the flag keeps a second window
  // from adding the same rules again.
  static bool Installed = false;
  if (Installed)
    return;
  Installed = true;
  auto Provider = Gtk::CssProvider::create();
  Provider->load_from_data(ContentCss);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), Provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace

// The glyph store is made in the initializer because FormCreate fills it and its buttons take
// their pictures from it.
TContentForm::TContentForm() : FGlyphs(std::make_unique<TGlyphs>()) {
  InstallCss();
  InstallContentSchemeAnswers();
  FormCreate();
}

TContentForm::~TContentForm() {
  // Disconnected first, so no animation tick can reach a window that is being taken apart.
  FWrkTimer.disconnect();
  if (!FWebBrowser)
    return;
  if (FWebBrowserTag == 1)
    FWebBrowser->Stop();
  // The browser goes before the panel that holds it.
  FWebPanel.remove();
  FWebBrowser.reset();
}

// Builds the whole window except the browser: glyphs first, since the buttons need them, then the
// four bands from top to bottom, and last their packing into FFormBox. The window itself stays
// hidden until ShowContentWindowAt.
void TContentForm::FormCreate() {
  set_name("ContentForm");
  set_title("Content");
  // Without the system's frame, the strip has to do the moving, enlarging and closing, and the
  // grip the resizing.
  set_decorated(false);
  set_app_paintable(false);
  set_default_size(ShownWidth, ShownHeight);
  Gdk::Geometry Hints{};
  Hints.min_width = MinWidth;
  Hints.min_height = MinHeight;
  set_geometry_hints(*this, Hints, Gdk::HINT_MIN_SIZE);

  // Both states of each button are drawn once here, so SetButtonEnabled merely swaps ready
  // pictures.
  for (int I = 0; I < cgCount; ++I) {
    FGlyphs->Normal[I] = DrawContentGlyph(static_cast<TContentGlyph>(I), false);
    FGlyphs->Disabled[I] = DrawContentGlyph(static_cast<TContentGlyph>(I), true);
  }
  for (int I = 0; I < 4; ++I)
    FGlyphs->WrkImages[I] = DrawWrkImage(I);

  // Title strip: picture and caption at the left, the close button at the right edge.
  TopPanel.set_name("TopPanel");
  TopPanel.set_size_request(-1, 20);
  // An event box gets pointer motion only when it asks for it; without this mask a press on the
  // strip could never turn into a move.
  TopPanel.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  TopImage.set_name("TopImage");
  TopImage.set_size_request(150, 18);
  CaptionLabel.set_name("CaptionLabel");
  CaptionLabel.set_text("Contents");
  FTopFixed.put(TopImage, 1, 1);
  // Put after the picture, which it overlaps, so that the caption is drawn on top of it.
  FTopFixed.put(CaptionLabel, 6, 3);
  PaintTitleStrip(StripCornerColour, StripBaseColour, TopImage);
  CloseBt.set_name("CloseBt");
  CloseBt.set_valign(Gtk::ALIGN_START);
  CloseBt.set_margin_top(1);
  CloseBt.set_margin_end(1);
  CloseBt.signal_click().connect(sigc::mem_fun(*this, &TContentForm::CloseBtClick));
  FTopBox.pack_start(FTopFixed, Gtk::PACK_EXPAND_WIDGET);
  FTopBox.pack_end(CloseBt, Gtk::PACK_SHRINK);
  TopPanel.add(FTopBox);
  // The false connects these handlers ahead of the default ones, so returning true ends the
  // event's handling there.
  TopPanel.signal_button_press_event().connect(sigc::mem_fun(*this, &TContentForm::TopPanelMouseDown), false);
  TopPanel.signal_motion_notify_event().connect(sigc::mem_fun(*this, &TContentForm::TopPanelMouseMove), false);
  TopPanel.signal_button_release_event().connect(sigc::mem_fun(*this, &TContentForm::TopPanelMouseUp), false);

  // Control panel: the five buttons, and the busy picture kept at the right edge.
  FCtrlPanel.set_name("CtrlPanel");
  FCtrlPanel.set_size_request(-1, 34);
  struct TButtonPlace {
    Gtk::Button *Button;
    int Left;
    const char *Hint;
    const char *Name;
    void (TContentForm::*Click)();
  };
  // The order must follow TContentGlyph, because the loop below uses one index for both the button
  // and its picture. The buttons are 28 wide and set 35 apart, which leaves gaps of 7: the first
  // spans 10 to 38, the next begins at 45.
  const TButtonPlace Buttons[cgCount] = {
      {&BackBt, 10, "Backward", "BackBt", &TContentForm::BackBtClick},
      {&ForBt, 45, "Forward", "ForBt", &TContentForm::ForBtClick},
      {&StopBt, 80, "Stop", "StopBt", &TContentForm::StopBtClick},
      {&HomeBt, 115, "Home", "HomeBt", &TContentForm::HomeBtClick},
      {&PrintBt, 150, "Print", "PrintBt", &TContentForm::PrintBtClick},
  };
  for (int I = 0; I < cgCount; ++I) {
    Gtk::Button &Button = *Buttons[I].Button;
    Button.set_name(Buttons[I].Name);
    Button.get_style_context()->add_class("CtrlButton");
    Button.set_relief(Gtk::RELIEF_NONE);
    Button.set_focus_on_click(false); // a click leaves the keyboard with the page; Tab reaches it
    Button.set_size_request(28, 28);
    SetTimedHint(Button, Buttons[I].Hint);
    FGlyphs->ButtonImages[I].set(FGlyphs->Normal[I]);
    Button.set_image(FGlyphs->ButtonImages[I]);
    Button.set_always_show_image(true);
    Button.signal_clicked().connect(sigc::mem_fun(*this, Buttons[I].Click));
    FCtrlFixed.put(Button, Buttons[I].Left, 3);
  }
  // Nothing loads yet, which matches FWebBrowserTag at 0; WebBrowserDownloadBegin turns the button
  // on.
  SetButtonEnabled(StopBt, cgStop, false);
  WrkFrame.set_name("WrkFrame");
  WrkFrame.set_size_request(16, 16);
  WrkFrame.set_valign(Gtk::ALIGN_START);
  WrkFrame.set_margin_top(9);
  WrkFrame.set_margin_end(8);
  FCtrlPanel.pack_start(FCtrlFixed, Gtk::PACK_EXPAND_WIDGET);
  FCtrlPanel.pack_end(WrkFrame, Gtk::PACK_SHRINK);

  // The browser fills the middle, once a page is shown (BuildWebBrowser).
  FWebPanel.set_name("WebPanel");

  // Status bar: the progress bar in the first panel (100 wide), the status text in the second.
  FBottomPanel.set_name("BottomPanel");
  FBottomPanel.set_size_request(-1, 20);
  FStatusBar.set_name("StatusBar");
  FStatusBar.set_margin_start(1);
  FStatusBar.set_margin_bottom(2);
  FStatusPanel0.get_style_context()->add_class("StatusPanel");
  FStatusPanel0.set_size_request(100, 18);
  ProgressBar.set_name("ProgressBar");
  ProgressBar.set_size_request(95, -1);
  ProgressBar.set_valign(Gtk::ALIGN_CENTER);
  // Keeps the show_all at the end from revealing the bar; only WebBrowserDownloadBegin shows it.
  ProgressBar.set_no_show_all(true);
  FStatusPanel0.pack_start(ProgressBar, Gtk::PACK_SHRINK);
  FStatusPanel1.set_name("StatusText");
  FStatusPanel1.get_style_context()->add_class("StatusPanel");
  FStatusPanel1.set_xalign(0);
  // Together with the requested width of 1, this lets a long status text be cut with dots instead
  // of forcing the window wider.
  FStatusPanel1.set_ellipsize(Pango::ELLIPSIZE_END);
  FStatusPanel1.set_size_request(1, 18);
  FStatusBar.pack_start(FStatusPanel0, Gtk::PACK_SHRINK);
  FStatusBar.pack_start(FStatusPanel1, Gtk::PACK_EXPAND_WIDGET);
  ResizeImage.set_name("ResizeImage");
  ResizeImage.set_size_request(12, 12);
  // 6 from the panel's top, 2 from its right edge.
  ResizeImage.set_valign(Gtk::ALIGN_START);
  ResizeImage.set_margin_top(6);
  ResizeImage.set_margin_end(2);
  ResizeImage.set_margin_start(2);
  SetTimedHint(ResizeImage, "Resize window");
  ResizeImage.add_events(Gdk::BUTTON_PRESS_MASK);
  FResizePicture.set(DrawResizeGrip());
  ResizeImage.add(FResizePicture);
  ResizeImage.signal_button_press_event().connect(sigc::mem_fun(*this, &TContentForm::ResizeImageMouseDown), false);
  // The cursor belongs to the GDK window, which exists only once the widget is realized, so it
  // cannot be set during construction.
  ResizeImage.signal_realize().connect(
      [this] { ResizeImage.get_window()->set_cursor(Gdk::Cursor::create(get_display(), "nwse-resize")); });
  FBottomPanel.pack_start(FStatusBar, Gtk::PACK_EXPAND_WIDGET);
  FBottomPanel.pack_end(ResizeImage, Gtk::PACK_SHRINK);

  FFormBox.pack_start(TopPanel, Gtk::PACK_SHRINK);
  FFormBox.pack_start(FCtrlPanel, Gtk::PACK_SHRINK);
  FFormBox.pack_start(FWebPanel, Gtk::PACK_EXPAND_WIDGET);
  FFormBox.pack_start(FBottomPanel, Gtk::PACK_SHRINK);
  add(FFormBox);
  // Called on the box rather than on the window: the contents are ready, but the window does not
  // appear yet.
  FFormBox.show_all();
  SetUpAccess();
}

// Builds the browser on first use. Code that must not start one, such as the Back, Forward and
// Stop handlers, tests FWebBrowser instead of calling this.
TWebView &TContentForm::WebBrowser() {
  if (!FWebBrowser)
    BuildWebBrowser();
  return *FWebBrowser;
}

// The browser and WebKit's processes cost memory and start-up time, so they come with the first
// page rather than with the window.
void TContentForm::BuildWebBrowser() {
  FWebBrowser = TWebView::Create();
  Gtk::Widget &View = FWebBrowser->Widget();
  FWebPanel.add(View);
  // The show_all in FormCreate ran before this widget existed, so it has to be shown by itself.
  View.show();
  FWebBrowser->signal_download_begin().connect(sigc::mem_fun(*this, &TContentForm::WebBrowserDownloadBegin));
  FWebBrowser->signal_download_complete().connect(sigc::mem_fun(*this, &TContentForm::WebBrowserDownloadComplete));
  FWebBrowser->signal_progress_change().connect(sigc::mem_fun(*this, &TContentForm::WebBrowserProgressChange));
  FWebBrowser->signal_status_text_change().connect(sigc::mem_fun(*this, &TContentForm::WebBrowserStatusTextChange));
  FWebBrowser->signal_command_state_change().connect(sigc::mem_fun(*this, &TContentForm::WebBrowserCommandStateChange));
  FWebBrowser->signal_title_change().connect(sigc::mem_fun(*this, &TContentForm::WebBrowserTitleChange));
  // Passed on through the form's own signal, so the owner can connect to it before any browser is
  // built.
  FWebBrowser->signal_about_request().connect([this] { FAboutRequest.emit(); });
  // The page holds the window's keyboard unless the user has put it on a button already.
  if (!get_focus())
    set_focus(View);
}

void TContentForm::ShowHtml(const std::string &Html) {
  // The tag is 1 only between the download's begin and complete events, so an idle browser is not
  // told to stop.
  if (FWebBrowserTag == 1)
    FWebBrowser->Stop();
  // The view takes its own copy; a later call simply replaces this load.
  WebBrowser().LoadHtml(Html);
}

TRect TContentForm::DefaultPlace(int MainLeft, int MainTop, int MainWidth) {
  // With the main window at 100, 50 and 300 wide, this gives 420, 50: a gap of 20 to its right,
  // with the tops level.
  return TRect{MainLeft + MainWidth + 20, MainTop, ShownWidth, ShownHeight};
}

void TContentForm::ShowContentWindow(int MainLeft, int MainTop, int MainWidth) {
  ShowContentWindowAt(DefaultPlace(MainLeft, MainTop, MainWidth));
}

void TContentForm::ShowContentWindowAt(const TRect &Place) {
  if (get_visible())
    return;
  resize(Place.W, Place.H);
  move(Place.X, Place.Y);
  show();
  // Once more when mapped: a re-shown window otherwise comes back where it was hidden.
  move(Place.X, Place.Y);
  // On top, but the keyboard stays where the user is (the main window's lists).
  if (auto Window = get_window())
    Window->raise();
}

void TContentForm::Close() {
  // Read before hide, since a hidden window is no longer active and the focus would then not be
  // handed back.
  const bool HadFocus = is_active();
  hide();
  if (HadFocus)
    FFocusReturn.emit();
}

// Answers from one of three sources: the place remembered at the last hide, the place saved before
// enlarging, or the window's present geometry. Place is left untouched when the result is false.
bool TContentForm::LastPlace(TRect &Place) const {
  if (!get_visible()) {
    if (FHiddenPlace)
      Place = *FHiddenPlace;
    return FHiddenPlace.has_value();
  }
  // While enlarged, the present geometry is the work area, so the saved values are given instead;
  // -1 means that nothing is saved.
  if (FTopPanelTag == 1 && FSavedLeft != -1 && FSavedTop != -1) {
    Place = TRect{FSavedLeft, FSavedTop, FSavedWidth, FSavedHeight};
  } else {
    get_position(Place.X, Place.Y);
    get_size(Place.W, Place.H);
  }
  return true;
}

void TContentForm::on_hide() {
  TRect Place;
  // Must come before the base handler, which makes the window invisible, after which LastPlace
  // would only return the older remembered place. FormClose comes last because it wipes the saved
  // values that LastPlace needs for an enlarged window.
  if (get_visible() && LastPlace(Place))
    FHiddenPlace = Place;
  Gtk::Window::on_hide();
  FormClose();
}

bool TContentForm::on_delete_event(GdkEventAny *) {
  // Goes through Close, so the focus is given back here just as with the close button.
  Close();
  return true; // hidden, never destroyed
}

void TContentForm::FormClose() {
  // Hiding ends the enlarged state, so the next double-click after a new show enlarges again
  // rather than restoring a place from before.
  FTopPanelTag = 0;
  FSavedLeft = FSavedTop = FSavedWidth = FSavedHeight = -1;
}

bool TContentForm::TopPanelMouseDown(GdkEventButton *Event) {
  if (Event->button != 1)
    return false;
  // GTK sends a plain press ahead of this event for the same click. That press has armed a move,
  // which is dropped here so that a small movement afterwards does not drag the window just
  // resized.
  if (Event->type == GDK_2BUTTON_PRESS) {
    FDragArmed = false;
    TopPanelDblClick();
    return true;
  }
  if (Event->type != GDK_BUTTON_PRESS)
    return true; // a triple press follows its plain press, which has armed the move already
  // The move starts once the pointer really moves, so a double-click stays a double-click.
  FDragArmed = true;
  // Root coordinates stay valid while the window moves, and begin_move_drag expects them.
  FDragStartX = static_cast<int>(Event->x_root);
  FDragStartY = static_cast<int>(Event->y_root);
  return true;
}

bool TContentForm::TopPanelMouseMove(GdkEventMotion *Event) {
  // The button state is checked too, because a release that never arrived here would leave the
  // move armed.
  if (!FDragArmed || !(Event->state & GDK_BUTTON1_MASK))
    return false;
  // Stands in when no settings object is available; otherwise the desktop's own drag distance
  // applies.
  int Threshold = 8;
  if (auto Settings = get_settings())
    Threshold = Settings->property_gtk_dnd_drag_threshold();
  // Either axis alone is enough to start: at a threshold of 8, moving 5 across and 9 down begins
  // the move, while 7 and 7 does not.
  if (std::abs(static_cast<int>(Event->x_root) - FDragStartX) < Threshold &&
      std::abs(static_cast<int>(Event->y_root) - FDragStartY) < Threshold)
    return true;
  // Disarmed before the handover, since the window manager then has the pointer and the release
  // may not come back to this strip.
  FDragArmed = false;
  // The system moves the window with the pointer until the button is released.
  begin_move_drag(1, FDragStartX, FDragStartY, Event->time);
  return true;
}

bool TContentForm::TopPanelMouseUp(GdkEventButton *Event) {
  if (Event->button == 1)
    FDragArmed = false;
  return false;
}

// Switches between enlarged and normal. The tag tells which way to go, and the saved values are
// held only while enlarged.
void TContentForm::TopPanelDblClick() {
  if (FTopPanelTag == 0) {
    FTopPanelTag = 1;
    // Saved before the move and resize below, which would overwrite the place to return to.
    get_position(FSavedLeft, FSavedTop);
    get_size(FSavedWidth, FSavedHeight);
    // The work area of the monitor that holds the window, its corner included.
    Gdk::Rectangle Area;
    auto Display = get_display();
    // An unrealized window has no GDK window to look up, so the primary monitor is used; a display
    // may name none, hence the fallback to the first monitor.
    Glib::RefPtr<Gdk::Monitor> Monitor =
        get_window() ? Display->get_monitor_at_window(get_window()) : Display->get_primary_monitor();
    if (!Monitor)
      Monitor = Display->get_monitor(0);
    Monitor->get_workarea(Area);
    move(Area.get_x(), Area.get_y());
    // A work area of 1920 by 1040 gives a window of 1920 by 1000, with 40 left free at the bottom.
    resize(Area.get_width(), Area.get_height() - 40);
  } else {
    FTopPanelTag = 0;
    if (FSavedLeft != -1 && FSavedTop != -1) {
      move(FSavedLeft, FSavedTop);
      resize(FSavedWidth, FSavedHeight);
      // Back to -1 so that LastPlace and the next restore do not take old values for a saved
      // place.
      FSavedLeft = FSavedTop = FSavedWidth = FSavedHeight = -1;
    }
  }
}

bool TContentForm::ResizeImageMouseDown(GdkEventButton *Event) {
  // Double and triple presses are left out, as each follows a plain press that has already begun a
  // resize.
  if (Event->type != GDK_BUTTON_PRESS)
    return false;
  // The system resizes from the bottom right corner; the geometry hints keep the minimum.
  begin_resize_drag(Gdk::WINDOW_EDGE_SOUTH_EAST, static_cast<int>(Event->button), static_cast<int>(Event->x_root),
                    static_cast<int>(Event->y_root), Event->time);
  return true;
}

// Without a browser there is no history and nothing loading.
void TContentForm::BackBtClick() {
  if (FWebBrowser)
    FWebBrowser->GoBack();
}
void TContentForm::ForBtClick() {
  if (FWebBrowser)
    FWebBrowser->GoForward();
}
void TContentForm::StopBtClick() {
  if (FWebBrowser)
    FWebBrowser->Stop();
}
// The form does not know the channel page; the owner builds it and hands it back through ShowHtml.
void TContentForm::HomeBtClick() { FHomeRequest.emit(); }
// Unlike the navigation buttons, this builds the browser when there is none yet.
void TContentForm::PrintBtClick() { WebBrowser().PrintPreview(*this); }
void TContentForm::CloseBtClick() { Close(); }

// Swaps the picture, then sets the sensitivity. Glyph must be the index that belongs to Button,
// since nothing here checks that the two match.
void TContentForm::SetButtonEnabled(Gtk::Button &Button, int Glyph, bool Enabled) {
  FGlyphs->ButtonImages[Glyph].set(Enabled ? FGlyphs->Normal[Glyph] : FGlyphs->Disabled[Glyph]);
  // Done before set_sensitive, while the button can still be seen to have the focus. This matters
  // when a user stops a load from the keyboard: the download's end disables StopBt under them.
  if (!Enabled && Button.has_focus() && FWebBrowser)
    FWebBrowser->Widget().grab_focus(); // the keyboard is not lost with the button
  Button.set_sensitive(Enabled);
}

void TContentForm::ShowWrkPicture(int Index) {
  WrkFrame.clear();
  WrkFrame.set(FGlyphs->WrkImages[Index]);
  FWrkFrameShown = Index;
}

bool TContentForm::WrkTimerTimer() {
  // Shows the current frame, then steps through 0, 1, 2 and back to 0, so a full round takes 750
  // ms at the 250 ms interval. Returning true keeps the timeout running until it is disconnected.
  ShowWrkPicture(FWrkTimerTag);
  FWrkTimerTag = FWrkTimerTag >= 2 ? 0 : FWrkTimerTag + 1;
  return true;
}

void TContentForm::WebBrowserDownloadBegin() {
  FWebBrowserTag = 1;
  FWrkTimerTag = 0;
  // A second begin without a complete in between would otherwise leave two timers running, with
  // only the newer one still reachable through FWrkTimer.
  FWrkTimer.disconnect();
  FWrkTimer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &TContentForm::WrkTimerTimer), 250);
  SetButtonEnabled(StopBt, cgStop, true);
  // Printing waits until the page is there; WebBrowserDownloadComplete turns it on again.
  SetButtonEnabled(PrintBt, cgPrint, false);
  ProgressBar.show();
}

void TContentForm::WebBrowserDownloadComplete() {
  FWebBrowserTag = 0;
  FWrkTimer.disconnect();
  SetButtonEnabled(StopBt, cgStop, false);
  SetButtonEnabled(PrintBt, cgPrint, true);
  // The timer is already disconnected, so no later tick replaces this resting picture with an
  // animation frame.
  ShowWrkPicture(3);
  FProgressPosition = 0;
  ProgressBar.set_fraction(0);
  ProgressBar.hide();
  FStatusBar.queue_draw();
}

void TContentForm::WebBrowserProgressChange(long Progress, long ProgressMax) {
  // Progress that arrives after the page is complete would refill a bar already reset. The test
  // for ProgressMax also keeps the division below from dividing by zero.
  if (!FWebBrowser || FWebBrowser->ReadyStateComplete() || ProgressMax <= 0)
    return;
  // Multiplied before dividing, as whole-number division would lose the fraction: 50 of 200 gives
  // 25, where 50 / 200 first would give 0. The clamp then holds values past the maximum at 100.
  long Position = Progress * 100 / ProgressMax;
  FProgressPosition = static_cast<int>(std::clamp(Position, 0L, 100L));
  ProgressBar.set_fraction(FProgressPosition / 100.0);
}

void TContentForm::WebBrowserStatusTextChange(const std::string &Text) { FStatusPanel1.set_text(Text); }

// The browser's history decides when Back and Forward can be used; any other command is ignored.
void TContentForm::WebBrowserCommandStateChange(int Command, bool Enable) {
  if (Command == TWebView::CSC_NAVIGATEFORWARD)
    SetButtonEnabled(ForBt, cgForward, Enable);
  else if (Command == TWebView::CSC_NAVIGATEBACK)
    SetButtonEnabled(BackBt, cgBack, Enable);
}

void TContentForm::WebBrowserTitleChange(const std::string &) {
  // The strip keeps saying "Contents" whatever the page calls itself.
}

} // namespace vesk
