// Our thin layer over WebKitWebView: the operations and events the content window relies on.
// Built pages come from memory with JavaScript off; only a page the user reaches by a click on a
// link (and what follows from it) gets JavaScript on. Files are saved only where the user chooses,
// after a click of the user's own; data that pages leave behind lives for the run only.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <set>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vesk {

class TWebView {
public:
  // Commands of the command-state event.
  static constexpr int CSC_NAVIGATEFORWARD = 1;
  static constexpr int CSC_NAVIGATEBACK = 2;

  // Base address of built pages: relative links in them stay inside our own scheme.
  static const char *const BuiltPageBase; // "vesk://page/"

  // Answers a "vesk://" request: Host and Path are those of the address; fill MimeType and Data
  // and return true, or return false for the not-found page.
  using TSchemeAnswer =
      std::function<bool(const std::string &Host, const std::string &Path, std::string &MimeType, std::string &Data)>;

  TWebView();
  ~TWebView();

  TWebView(const TWebView &) = delete;
  TWebView &operator=(const TWebView &) = delete;

  // The view as a widget to pack; owned by this object.
  Gtk::Widget &Widget() { return *FWidget; }
  WebKitWebView *Native() const { return FView; }

  // Loads a page from memory. JavaScript is switched off before the page reaches the view.
  void LoadHtml(const std::string &Html);
  // Opens an address as the user's own choice: an ordinary web page, as if its link were clicked.
  void LoadUri(const std::string &Uri);
  void GoBack();
  void GoForward();
  void Stop();
  // Opens the print dialog (with its preview) for the page shown; returns when it is closed.
  void PrintPreview(Gtk::Window &Parent);

  bool Busy() const;               // a load is running
  bool ReadyStateComplete() const; // no load is running
  bool CanGoBack() const;
  bool CanGoForward() const;
  bool JavaScriptEnabled() const;
  std::string Uri() const;
  std::string Title() const;

  // The "vesk" scheme's answers for every view of the program (set once, before pages use it).
  static void SetSchemeAnswer(TSchemeAnswer Answer);

  // Opens an address the view can't show (mailto: and other schemes) with the desktop's program
  // for it; tests put their own in place.
  using TOutsideOpener = std::function<void(const std::string &Uri)>;
  static void SetOutsideOpener(TOutsideOpener Opener);

  // The address of the about page's home (its logo link): the owner shows the about page.
  static const char *const AboutHome; // "vesk://about"

  // Whether the page processes run in WebKit's sandbox (bubblewrap); known once a view exists.
  static bool Sandboxed();

  // Events, in the order the browser raises them.
  sigc::signal<void> signal_download_begin() { return FDownloadBegin; }
  sigc::signal<void> signal_download_complete() { return FDownloadComplete; }
  sigc::signal<void, long, long> signal_progress_change() { return FProgressChange; }
  sigc::signal<void, const std::string &> signal_status_text_change() { return FStatusTextChange; }
  sigc::signal<void, int, bool> signal_command_state_change() { return FCommandStateChange; }
  sigc::signal<void, const std::string &> signal_title_change() { return FTitleChange; }
  // A download that no click of the user's asked for was refused (its address); nothing was saved.
  sigc::signal<void, const std::string &> signal_download_refused() { return FDownloadRefused; }
  // The user's click asked for the about page (AboutHome).
  sigc::signal<void> signal_about_request() { return FAboutRequest; }

  // Progress is reported in steps of 1/ProgressScale of the whole load.
  static constexpr long ProgressScale = 10000;

private:
  static void OnLoadChanged(WebKitWebView *View, int Event, gpointer Self);
  static void OnProgress(GObject *View, GParamSpec *Spec, gpointer Self);
  static void OnTitle(GObject *View, GParamSpec *Spec, gpointer Self);
  static void OnMouseTarget(WebKitWebView *View, gpointer HitTest, guint Modifiers, gpointer Self);
  static gboolean OnDecidePolicy(WebKitWebView *View, gpointer Decision, int Type, gpointer Self);
  static GtkWidget *OnCreate(WebKitWebView *View, gpointer Action, gpointer Self);
  static void OnProcessGone(WebKitWebView *View, int Reason, gpointer Self);
  static void OnHistoryChanged(gpointer List, gpointer Added, gpointer Removed, gpointer Self);
  static gboolean OnContextMenu(WebKitWebView *View, gpointer Menu, GdkEvent *Event, gpointer HitTest, gpointer Self);
  static void OnDownloadStarted(gpointer Context, gpointer Download, gpointer Unused);
  static gboolean OnDecideDestination(gpointer Download, char *SuggestedName, gpointer Self);
  bool NoteNavigation(gpointer Action);
  bool DecideResponse(gpointer Decision);
  void AskDestination(gpointer Download, const std::string &SuggestedName);
  void RefuseDownload(const std::string &Uri);
  void SetJavaScript(bool On);
  void ReportCommandStates();

  WebKitWebView *FView = nullptr; // a reference of ours; the widget wrapper shares it
  Gtk::Widget *FWidget = nullptr;
  bool FDownloading = false;
  std::string FStatusText;
  // Addresses the user's click asked for (with their relocations), until the main frame's next
  // answer; a download is allowed only for these.
  std::set<std::string> FClicked;
  std::set<std::string> FDownloadAllowed; // answers of clicked addresses turned into downloads
  bool FFollowed = false;                 // the main frame shows a page the user followed: scripts on
  std::set<std::string> FFollowedPages;   // pages shown as followed, for Back and Forward

  sigc::signal<void> FDownloadBegin;
  sigc::signal<void> FDownloadComplete;
  sigc::signal<void, long, long> FProgressChange;
  sigc::signal<void, const std::string &> FStatusTextChange;
  sigc::signal<void, int, bool> FCommandStateChange;
  sigc::signal<void, const std::string &> FTitleChange;
  sigc::signal<void, const std::string &> FDownloadRefused;
  sigc::signal<void> FAboutRequest;
};

} // namespace vesk
