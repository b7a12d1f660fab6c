// The WebKit module's view: a WebKitWebView behind the operations and events the content window
// uses. Shared by the module's own files only.
#pragma once

#include "platform/WebView.h"

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace vesk {

// The key under which each WebKitWebView points back at its TWebKitView.
inline const char *const ViewKey = "vesk-webview";

inline std::string RequestUri(WebKitURIRequest *Request) {
  const char *U = Request ? webkit_uri_request_get_uri(Request) : nullptr;
  return U ? U : "";
}

class TWebKitView final : public TWebView {
public:
  TWebKitView();
  ~TWebKitView() override;

  Gtk::Widget &Widget() override { return *FWidget; }
  WebKitWebView *Native() const override { return FView; }
  void LoadHtml(const std::string &Html) override;
  void LoadUri(const std::string &Uri) override;
  void GoBack() override;
  void GoForward() override;
  void Stop() override;
  void PrintPreview(Gtk::Window &Parent) override;
  bool Busy() const override;
  bool ReadyStateComplete() const override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  bool JavaScriptEnabled() const override;
  std::string Uri() const override;
  std::string Title() const override;

  // For the scheme's answer: the built page of the history entry the view is returning to, once
  // per return; null when it is not returning to one.
  std::shared_ptr<const std::string> TakeReturningPage();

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
  void KeepBuiltPage();
  void ForgetBuiltPages(GList *Items);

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
  // Built pages by their history entry (a reference of ours on each entry), and the page handed
  // over whose entry is not made yet. A return to an entry is served from here.
  std::map<gpointer, std::shared_ptr<const std::string>> FBuiltPages;
  std::shared_ptr<const std::string> FPendingPage;
  bool FReturningToBuilt = false;
};

} // namespace vesk
