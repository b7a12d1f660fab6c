// The content window: the program's second top-level window, holding the browser that shows the
// channel, item and about pages, with its own title strip, navigation buttons and status bar.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "controls/Accessible.h"
#include "controls/RegionBt.h"
#include "platform/WebView.h"
#include "support/WindowPlace.h"

namespace vesk {

class TContentForm : public Gtk::Window {
public:
  TContentForm();
  ~TContentForm() override;

  TContentForm(const TContentForm &) = delete;
  TContentForm &operator=(const TContentForm &) = delete;

  // Replaces the browser's content with a built page; returns once the text is handed to the
  // browser (the caller may release it then). A later call replaces a page still being loaded.
  void ShowHtml(const std::string &Html);

  // Places the window beside the main window at 350 by 400 and shows it, but only when hidden:
  // a visible window keeps the place and size the user gave it.
  void ShowContentWindow(int MainLeft, int MainTop, int MainWidth);
  // The same at a given place (a place kept from before), only when hidden.
  void ShowContentWindowAt(const TRect &Place);
  // The place ShowContentWindow gives: beside the main window at 350 by 400.
  static TRect DefaultPlace(int MainLeft, int MainTop, int MainWidth);
  // Where the window stands, or stood when it was last hidden; while enlarged, the place it came
  // from. False until it was first shown.
  bool LastPlace(TRect &Place) const;

  // HomeBt: the main window answers with the channel page of the feed now loaded.
  sigc::signal<void> signal_home_request() { return FHomeRequest; }
  // The about page's logo link: the main window answers with the about page.
  sigc::signal<void> signal_about_request() { return FAboutRequest; }

  // Hides the window (CloseBt, and the loading chain at the start of a download).
  void Close();
  // Raised when the window hides while it had the keyboard focus, so the owner takes it back.
  sigc::signal<void> signal_focus_return() { return FFocusReturn; }

  // The browser layer, for the window's owner and for tests. It is built when first asked for
  // (the first page shown): until then no page or network process runs.
  TWebView &WebBrowser();
  bool WebBrowserBuilt() const { return FWebBrowser != nullptr; }

  bool Enlarged() const { return FTopPanelTag == 1; }
  bool DownloadRunning() const { return FWebBrowserTag == 1; }

  // Handlers; public so the window's behaviour can be driven directly.
  void TopPanelDblClick();
  void BackBtClick();
  void ForBtClick();
  void StopBtClick();
  void HomeBtClick();
  void PrintBtClick();
  void CloseBtClick();
  void WebBrowserDownloadBegin();
  void WebBrowserDownloadComplete();
  void WebBrowserProgressChange(long Progress, long ProgressMax);
  void WebBrowserStatusTextChange(const std::string &Text);
  void WebBrowserCommandStateChange(int Command, bool Enable);
  void WebBrowserTitleChange(const std::string &Title);

  // State the tests read.
  int ProgressPosition() const { return FProgressPosition; }
  std::string StatusText() const { return FStatusPanel1.get_text(); }
  int WrkFrameIndex() const { return FWrkFrameShown; } // -1 until the first download event

  static constexpr int MinWidth = 350, MinHeight = 300;
  static constexpr int ShownWidth = 350, ShownHeight = 400;

  // The controls, by their names.
  Gtk::EventBox TopPanel; // the title strip
  Gtk::Image TopImage;    // the strip's picture at its left end
  Gtk::Label CaptionLabel;
  TRegionBt CloseBt{rsClose};
  Gtk::Button BackBt, ForBt, StopBt, HomeBt, PrintBt;
  Gtk::Image WrkFrame;
  Gtk::ProgressBar ProgressBar;
  Gtk::EventBox ResizeImage;

protected:
  void on_hide() override;
  bool on_delete_event(GdkEventAny *Event) override;

private:
  struct TGlyphs;

  void FormCreate();
  void BuildWebBrowser();
  void FormClose();
  bool TopPanelMouseDown(GdkEventButton *Event);
  bool TopPanelMouseMove(GdkEventMotion *Event);
  bool TopPanelMouseUp(GdkEventButton *Event);
  bool ResizeImageMouseDown(GdkEventButton *Event);
  bool WrkTimerTimer();
  void SetButtonEnabled(Gtk::Button &Button, int Glyph, bool Enabled);
  void ShowWrkPicture(int Index);
  // Keyboard use and what screen readers see (ContentFormAccess.cpp).
  void SetUpAccess();
  bool FormKeyPress(GdkEventKey *Event);

  std::unique_ptr<TGlyphs> FGlyphs;
  std::unique_ptr<TWebView> FWebBrowser;
  sigc::signal<void> FHomeRequest;
  sigc::signal<void> FAboutRequest;
  sigc::signal<void> FFocusReturn;

  Gtk::Box FFormBox{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box FTopBox{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Fixed FTopFixed;
  Gtk::Box FCtrlPanel{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Fixed FCtrlFixed;
  Gtk::EventBox FWebPanel;
  Gtk::Box FBottomPanel{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box FStatusBar{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box FStatusPanel0{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label FStatusPanel1;
  Gtk::Image FResizePicture;

  sigc::connection FWrkTimer;
  int FWrkTimerTag = 0; // the next animation frame, 0 to 2
  int FWrkFrameShown = -1;
  int FWebBrowserTag = 0; // 1 while a download runs
  int FTopPanelTag = 0;   // 1 while enlarged
  int FProgressPosition = 0;
  bool FDragArmed = false; // left button down on the strip, the move not begun yet
  int FDragStartX = 0, FDragStartY = 0;
  int FSavedLeft = -1, FSavedTop = -1, FSavedWidth = -1, FSavedHeight = -1;
  std::optional<TRect> FHiddenPlace;                  // where the window stood when it was last hidden
  std::unique_ptr<TStatusAnnouncer> FStatusAnnouncer; // the status text's changes, read out
};

} // namespace vesk
