// Our thin layer over WebKitWebView: the operations and events the content window relies on.
// Built pages come from memory with JavaScript off; only a page the user reaches by a click on a
// link (and what follows from it) gets JavaScript on. Files are saved only where the user chooses,
// after a click of the user's own; data that pages leave behind lives for the run only.
//
// WebKit lives in a module of its own (src/platform/webkit), loaded when the first view is made:
// a start that shows no page never maps WebKit's libraries. This header is the whole of what the
// program and the module share, so it holds nothing that needs linking.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vesk {

class TWebView {
public:
  // Commands of the command-state event.
  static constexpr int CSC_NAVIGATEFORWARD = 1;
  static constexpr int CSC_NAVIGATEBACK = 2;

  // Base address of built pages: relative links in them stay inside our own scheme.
  static constexpr const char *BuiltPageBase = "vesk://page/";
  // The address of the about page's home (its logo link): the owner shows the about page.
  static constexpr const char *AboutHome = "vesk://about";
  // Enclosure links of item pages: this prefix, then the file's percent-encoded address, then
  // "?type=" and its percent-encoded MIME type when known. A click on one hands an http or https
  // address (with the type) to the enclosure opener, else to the outside opener; nothing else opens.
  static constexpr const char *EnclosureBase = "vesk://enclosure/";

  // Answers a "vesk://" request: Host and Path are those of the address; fill MimeType and Data
  // and return true, or return false for the not-found page.
  using TSchemeAnswer =
      std::function<bool(const std::string &Host, const std::string &Path, std::string &MimeType, std::string &Data)>;
  // Opens an address the view can't show (mailto: and other schemes) with the desktop's program
  // for it; tests put their own in place.
  using TOutsideOpener = std::function<void(const std::string &Uri)>;
  // Opens an enclosure's web address by its type (empty when the feed gave none).
  using TEnclosureOpener = std::function<void(const std::string &Address, const std::string &Type)>;

  // A new view; the first call loads the WebKit module (a failure to load it is thrown).
  static std::unique_ptr<TWebView> Create();
  virtual ~TWebView() = default;

  TWebView(const TWebView &) = delete;
  TWebView &operator=(const TWebView &) = delete;

  // The view as a widget to pack; owned by this object.
  virtual Gtk::Widget &Widget() = 0;
  virtual WebKitWebView *Native() const = 0;

  // Loads a page from memory. JavaScript is switched off before the page reaches the view. The
  // page becomes an entry of the view's history: Back and Forward return to it as it was.
  virtual void LoadHtml(const std::string &Html) = 0;
  // Opens an address as the user's own choice: an ordinary web page, as if its link were clicked.
  virtual void LoadUri(const std::string &Uri) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Stop() = 0;
  // Opens the print dialog (with its preview) for the page shown; returns when it is closed.
  virtual void PrintPreview(Gtk::Window &Parent) = 0;

  virtual bool Busy() const = 0;               // a load is running
  virtual bool ReadyStateComplete() const = 0; // no load is running
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual bool JavaScriptEnabled() const = 0;
  virtual std::string Uri() const = 0;
  virtual std::string Title() const = 0;

  // The "vesk" scheme's answers for every view of the program (set once, before pages use it).
  static void SetSchemeAnswer(TSchemeAnswer Answer);
  static void SetOutsideOpener(TOutsideOpener Opener);
  static void SetEnclosureOpener(TEnclosureOpener Opener);
  // Hands Uri to the outside opener in force (the desktop's handler by default).
  static void HandOutside(const std::string &Uri);
  // The page shown for a "vesk" address that nothing answers (made at each such request).
  static void SetNotFoundPage(std::function<std::string()> Page);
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

protected:
  TWebView() = default;

  sigc::signal<void> FDownloadBegin;
  sigc::signal<void> FDownloadComplete;
  sigc::signal<void, long, long> FProgressChange;
  sigc::signal<void, const std::string &> FStatusTextChange;
  sigc::signal<void, int, bool> FCommandStateChange;
  sigc::signal<void, const std::string &> FTitleChange;
  sigc::signal<void, const std::string &> FDownloadRefused;
  sigc::signal<void> FAboutRequest;
};

// What the program hands the module: the scheme's answers and the outside opener it set, and
// where the module reports whether the sandbox is on.
struct TWebViewShared {
  TWebView::TSchemeAnswer SchemeAnswer;
  TWebView::TOutsideOpener OutsideOpener;
  TWebView::TEnclosureOpener EnclosureOpener;
  std::function<std::string()> NotFoundPage; // none: the module's own
  bool Sandboxed = false;
};

// The module's one entry point, looked up by this name.
using TCreateWebView = TWebView *(*)(TWebViewShared *Shared);
constexpr const char *CreateWebViewSymbol = "VeskCreateWebView";

} // namespace vesk
