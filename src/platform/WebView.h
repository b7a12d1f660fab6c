// Our thin layer over WebKitWebView: the operations and events the content window relies on.
// Built pages come from memory with JavaScript off; pages the user follows get JavaScript on.
#pragma once

#include <gtkmm.h>

#include <functional>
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

  // Events, in the order the browser raises them.
  sigc::signal<void> signal_download_begin() { return FDownloadBegin; }
  sigc::signal<void> signal_download_complete() { return FDownloadComplete; }
  sigc::signal<void, long, long> signal_progress_change() { return FProgressChange; }
  sigc::signal<void, const std::string &> signal_status_text_change() { return FStatusTextChange; }
  sigc::signal<void, int, bool> signal_command_state_change() { return FCommandStateChange; }
  sigc::signal<void, const std::string &> signal_title_change() { return FTitleChange; }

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
  void SetJavaScript(bool On);
  void ReportCommandStates();

  WebKitWebView *FView = nullptr; // a reference of ours; the widget wrapper shares it
  Gtk::Widget *FWidget = nullptr;
  bool FDownloading = false;
  std::string FStatusText;

  sigc::signal<void> FDownloadBegin;
  sigc::signal<void> FDownloadComplete;
  sigc::signal<void, long, long> FProgressChange;
  sigc::signal<void, const std::string &> FStatusTextChange;
  sigc::signal<void, int, bool> FCommandStateChange;
  sigc::signal<void, const std::string &> FTitleChange;
};

} // namespace vesk
