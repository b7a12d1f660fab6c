// WebKitWebView behind the operations and events the content window uses: the WebKit module,
// loaded by the program when it makes its first view (platform/WebViewLoader.cpp).
#include "platform/webkit/WebKitView.h"
#include "platform/webkit/GlDrivers.h"
#include "platform/webkit/WebKitSandbox.h"

#include <webkit2/webkit2.h>
#include <libsoup/soup.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include <map>
#include <set>
#include <string>

namespace vesk {

namespace {

// What the program shares with the module (set when the first view is made).
TWebViewShared *Shared = nullptr;

void OpenWithTheDesktop(const std::string &Uri) {
  GError *Error = nullptr;
  if (!g_app_info_launch_default_for_uri(Uri.c_str(), nullptr, &Error)) {
    g_warning("no program opens %s: %s", Uri.c_str(), Error->message);
    g_error_free(Error);
  }
}

void OpenOutside(const std::string &Uri) {
  if (Shared && Shared->OutsideOpener)
    Shared->OutsideOpener(Uri);
  else
    OpenWithTheDesktop(Uri);
}

// An enclosure link's file goes to the desktop only when it is a web address: a feed never gets
// a local file or another program's scheme opened this way.
void OpenEnclosure(const std::string &Link) {
  const size_t Query = Link.find("?type=");
  gchar *Address = g_uri_unescape_string(Link.substr(0, Query).c_str(), nullptr);
  gchar *Type = Query == std::string::npos ? nullptr : g_uri_unescape_string(Link.c_str() + Query + 6, nullptr);
  gchar *Scheme = Address ? g_uri_parse_scheme(Address) : nullptr;
  if (Scheme && (g_ascii_strcasecmp(Scheme, "http") == 0 || g_ascii_strcasecmp(Scheme, "https") == 0)) {
    if (Shared && Shared->EnclosureOpener)
      Shared->EnclosureOpener(Address, Type ? Type : "");
    else
      OpenOutside(Address);
  }
  g_free(Scheme);
  g_free(Type);
  g_free(Address);
}

// Schemes the view shows itself; any other address belongs to another program.
bool ViewShows(const std::string &Uri) {
  gchar *Scheme = g_uri_parse_scheme(Uri.c_str());
  std::string S = Scheme ? Scheme : "";
  g_free(Scheme);
  for (const char *Shown : {"http", "https", "vesk", "about", "data", "blob", "file"})
    if (g_ascii_strcasecmp(S.c_str(), Shown) == 0)
      return true;
  return S.empty();
}

const char NotFoundPage[] = "<html><head><title>Not found</title></head>"
                            "<body><p>The page you asked for is not part of this program.</p></body></html>";

void FinishScheme(WebKitURISchemeRequest *Request, int Status, const std::string &MimeType, std::string Data) {
  auto *Copy = new std::string(std::move(Data));
  GBytes *Bytes = g_bytes_new_with_free_func(
      Copy->data(), Copy->size(), [](gpointer P) { delete static_cast<std::string *>(P); }, Copy);
  GInputStream *Stream = g_memory_input_stream_new_from_bytes(Bytes);
  WebKitURISchemeResponse *Response = webkit_uri_scheme_response_new(Stream, static_cast<gint64>(Copy->size()));
  webkit_uri_scheme_response_set_status(Response, static_cast<guint>(Status), nullptr);
  webkit_uri_scheme_response_set_content_type(Response, MimeType.c_str());
  webkit_uri_scheme_request_finish_with_response(Request, Response);
  g_object_unref(Response);
  g_object_unref(Stream);
  g_bytes_unref(Bytes);
}

// Back or Forward to a built page: the view asks for its address, and gets the page it showed.
bool AnswerReturnToBuiltPage(WebKitURISchemeRequest *Request) {
  if (std::string(webkit_uri_scheme_request_get_uri(Request)) != TWebView::BuiltPageBase)
    return false;
  WebKitWebView *View = webkit_uri_scheme_request_get_web_view(Request);
  auto *Owner = View ? static_cast<TWebKitView *>(g_object_get_data(G_OBJECT(View), ViewKey)) : nullptr;
  std::shared_ptr<const std::string> Page = Owner ? Owner->TakeReturningPage() : nullptr;
  if (!Page)
    return false;
  FinishScheme(Request, 200, "text/html; charset=UTF-8", *Page);
  return true;
}

// "vesk://Host/Path": answered from the program itself, never from a file or the network.
void AnswerVeskScheme(WebKitURISchemeRequest *Request, gpointer) {
  if (AnswerReturnToBuiltPage(Request))
    return;
  std::string Host, Path;
  if (GUri *Parsed = g_uri_parse(webkit_uri_scheme_request_get_uri(Request), G_URI_FLAGS_NONE, nullptr)) {
    if (const char *H = g_uri_get_host(Parsed))
      Host = H;
    Path = g_uri_get_path(Parsed);
    g_uri_unref(Parsed);
  }
  if (!Path.empty() && Path[0] == '/')
    Path.erase(0, 1);
  std::string MimeType, Data;
  if (Shared && Shared->SchemeAnswer && Shared->SchemeAnswer(Host, Path, MimeType, Data))
    FinishScheme(Request, 200, MimeType, std::move(Data));
  else
    FinishScheme(Request, 404, "text/html", Shared && Shared->NotFoundPage ? Shared->NotFoundPage() : NotFoundPage);
}

WebKitWebContext *SharedContext() {
  static WebKitWebContext *Context = nullptr;
  if (!Context) {
    // Cookies, cache and site storage for the run only: a page reached from a feed can't plant a
    // lasting identifier, and nothing of it is written under the user's folders.
    WebKitWebsiteDataManager *Data = webkit_website_data_manager_new_ephemeral();
    // Page processes give back caches once they pass 50 MB (never killed for it).
    WebKitMemoryPressureSettings *Pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(Pressure, 100);
    // Strict first: each threshold must stay below the strict one as it is set.
    webkit_memory_pressure_settings_set_strict_threshold(Pressure, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(Pressure, 0.5);
    webkit_memory_pressure_settings_set_kill_threshold(Pressure, 0);
    webkit_memory_pressure_settings_set_poll_interval(Pressure, 5);
    // The network process likewise (set before it starts).
    webkit_website_data_manager_set_memory_pressure_settings(Pressure);
    Context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", Data,
                                              "memory-pressure-settings", Pressure, nullptr));
    webkit_memory_pressure_settings_free(Pressure);
    g_object_unref(Data);
    // One page at a time, no back-forward page cache, small memory caches.
    webkit_web_context_set_cache_model(Context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    Shared->Sandboxed = SandboxRuns();
    if (Shared->Sandboxed)
      webkit_web_context_set_sandbox_enabled(Context, TRUE);
    webkit_web_context_register_uri_scheme(Context, "vesk", AnswerVeskScheme, nullptr, nullptr);
  }
  return Context;
}

// Pages of our own making, and addresses that carry their content inline, never run scripts.
bool IsBuiltAddress(const std::string &Uri) {
  return Uri.empty() || Uri.rfind("vesk:", 0) == 0 || Uri.rfind("about:", 0) == 0 || Uri.rfind("data:", 0) == 0;
}

// An answer the view would save rather than show: an attachment, or a type it cannot display.
bool IsDownloadAnswer(WebKitResponsePolicyDecision *Decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(Decision))
    return true;
  WebKitURIResponse *Response = webkit_response_policy_decision_get_response(Decision);
  SoupMessageHeaders *Headers = Response ? webkit_uri_response_get_http_headers(Response) : nullptr;
  if (!Headers)
    return false;
  char *Disposition = nullptr;
  bool Attachment = soup_message_headers_get_content_disposition(Headers, &Disposition, nullptr) &&
                    g_ascii_strcasecmp(Disposition, "attachment") == 0;
  g_free(Disposition);
  return Attachment;
}

} // namespace

TWebKitView::TWebKitView() {
  KeepGlDriversOut();
  WebKitSettings *Settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(Settings, FALSE);
  webkit_settings_set_enable_javascript_markup(Settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(Settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(Settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(Settings, FALSE);
  webkit_settings_set_enable_developer_extras(Settings, FALSE);
  // A page-at-a-time viewer: drawn without GL compositing (much less memory, and no GPU driver
  // caches under the user's folders), no WebGL or Web Audio.
  webkit_settings_set_hardware_acceleration_policy(Settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(Settings, FALSE);
  webkit_settings_set_enable_webaudio(Settings, FALSE);

  // Our own pages fit the window's width: long words, preformatted text, pictures and tables wrap
  // or shrink instead of running past the right edge. Web pages keep their own layout.
  WebKitUserContentManager *Content = webkit_user_content_manager_new();
  const gchar *const OurPages[] = {"vesk://*/*", nullptr};
  WebKitUserStyleSheet *Fit = webkit_user_style_sheet_new(
      "body { overflow-wrap: anywhere; } pre { white-space: pre-wrap; } "
      "img, video, table, iframe { max-width: 100%; } img, video { height: auto; }",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, OurPages, nullptr);
  webkit_user_content_manager_add_style_sheet(Content, Fit);
  webkit_user_style_sheet_unref(Fit);
  FView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedContext(), "settings", Settings,
                                       "user-content-manager", Content, nullptr));
  g_object_unref(Settings);
  g_object_unref(Content);
  g_object_ref_sink(FView);
  FWidget = Glib::wrap(GTK_WIDGET(FView));

  g_signal_connect(FView, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(FView, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
  g_signal_connect(FView, "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(FView, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(FView, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(FView, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(FView, "web-process-terminated", G_CALLBACK(OnProcessGone), this);
  g_signal_connect(FView, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_object_set_data(G_OBJECT(FView), ViewKey, this);
  static bool Watching = false;
  if (!Watching) {
    Watching = true;
    g_signal_connect(SharedContext(), "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  }
  g_signal_connect(webkit_web_view_get_back_forward_list(FView), "changed", G_CALLBACK(OnHistoryChanged), this);
}

TWebKitView::~TWebKitView() {
  for (auto &Entry : FBuiltPages)
    g_object_unref(Entry.first);
  g_object_set_data(G_OBJECT(FView), ViewKey, nullptr);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(FView), this);
  g_signal_handlers_disconnect_by_data(FView, this);
  webkit_web_view_stop_loading(FView);
  gtk_widget_destroy(GTK_WIDGET(FView));
  g_object_unref(FView);
}

void TWebKitView::SetJavaScript(bool On) {
  WebKitSettings *Settings = webkit_web_view_get_settings(FView);
  if (static_cast<bool>(webkit_settings_get_enable_javascript(Settings)) == On)
    return;
  webkit_settings_set_enable_javascript(Settings, On);
  webkit_settings_set_enable_javascript_markup(Settings, On);
}

bool TWebKitView::JavaScriptEnabled() const {
  return webkit_settings_get_enable_javascript(webkit_web_view_get_settings(FView));
}

void TWebKitView::LoadHtml(const std::string &Html) {
  // Off before the page reaches the view, so not even its first script can run.
  SetJavaScript(false);
  FFollowed = false;
  FClicked.clear();
  // Loaded as the content of the address BuiltPageBase, so it has an entry in the history (a page
  // loaded from bytes has none, and nothing would lead back to it). The view takes the text up to
  // its first NUL; the copy kept for a return is the same text.
  FPendingPage = std::make_shared<const std::string>(Html.substr(0, Html.find('\0')));
  webkit_web_view_load_alternate_html(FView, FPendingPage->c_str(), BuiltPageBase, BuiltPageBase);
}

// The built page just committed gets the history entry it now stands in (a new one, or the one it
// replaced when a built page followed another).
void TWebKitView::KeepBuiltPage() {
  if (!FPendingPage || Uri() != BuiltPageBase)
    return;
  WebKitBackForwardListItem *Item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(FView));
  if (!Item)
    return;
  auto [Entry, Added] = FBuiltPages.try_emplace(Item, FPendingPage);
  if (Added)
    g_object_ref(Item);
  else
    Entry->second = FPendingPage;
  FPendingPage.reset();
}

void TWebKitView::ForgetBuiltPages(GList *Items) {
  for (GList *I = Items; I; I = I->next) {
    auto Entry = FBuiltPages.find(I->data);
    if (Entry != FBuiltPages.end()) {
      g_object_unref(Entry->first);
      FBuiltPages.erase(Entry);
    }
  }
}

std::shared_ptr<const std::string> TWebKitView::TakeReturningPage() {
  if (!FReturningToBuilt)
    return nullptr;
  FReturningToBuilt = false;
  WebKitBackForwardListItem *Item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(FView));
  auto Entry = FBuiltPages.find(Item);
  return Entry == FBuiltPages.end() ? nullptr : Entry->second;
}

void TWebKitView::LoadUri(const std::string &Uri) {
  if (!IsBuiltAddress(Uri))
    FClicked.insert(Uri);
  webkit_web_view_load_uri(FView, Uri.c_str());
}
void TWebKitView::GoBack() { webkit_web_view_go_back(FView); }
void TWebKitView::GoForward() { webkit_web_view_go_forward(FView); }
void TWebKitView::Stop() { webkit_web_view_stop_loading(FView); }

void TWebKitView::PrintPreview(Gtk::Window &Parent) {
  WebKitPrintOperation *Operation = webkit_print_operation_new(FView);
  // The operation lives until it reports that it has finished (or at once when cancelled).
  g_signal_connect(Operation, "finished", G_CALLBACK(+[](WebKitPrintOperation *Op, gpointer) { g_object_unref(Op); }),
                   nullptr);
  if (webkit_print_operation_run_dialog(Operation, Parent.gobj()) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
    g_object_unref(Operation);
}

bool TWebKitView::Busy() const { return webkit_web_view_is_loading(FView); }
bool TWebKitView::ReadyStateComplete() const { return !webkit_web_view_is_loading(FView); }
bool TWebKitView::CanGoBack() const { return webkit_web_view_can_go_back(FView); }
bool TWebKitView::CanGoForward() const { return webkit_web_view_can_go_forward(FView); }

std::string TWebKitView::Uri() const {
  const char *U = webkit_web_view_get_uri(FView);
  return U ? U : "";
}

std::string TWebKitView::Title() const {
  const char *T = webkit_web_view_get_title(FView);
  return T ? T : "";
}

void TWebKitView::ReportCommandStates() {
  FCommandStateChange.emit(CSC_NAVIGATEBACK, CanGoBack());
  FCommandStateChange.emit(CSC_NAVIGATEFORWARD, CanGoForward());
}

void TWebKitView::OnLoadChanged(WebKitWebView *View, int Event, gpointer Data) {
  auto *Self = static_cast<TWebKitView *>(Data);
  switch (Event) {
  case WEBKIT_LOAD_STARTED: {
    // The main frame's new address is known here: a load no click asked for, and that does not
    // follow from a followed page, has scripts off from now on. They come on only with the
    // answer of a followed page (DecideResponse), never while a built page is shown.
    std::string Uri = Self->Uri();
    if (IsBuiltAddress(Uri) || (!Self->FClicked.count(Uri) && !Self->FFollowed)) {
      Self->FFollowed = false;
      Self->SetJavaScript(false);
    }
    if (!Self->FDownloading) {
      Self->FDownloading = true;
      Self->FDownloadBegin.emit();
    }
    break;
  }
  case WEBKIT_LOAD_COMMITTED:
    Self->KeepBuiltPage();
    Self->ReportCommandStates();
    break;
  case WEBKIT_LOAD_FINISHED:
    // A load replaced by a newer one finishes too; the bracket closes only with the last.
    if (Self->FDownloading && !webkit_web_view_is_loading(View)) {
      Self->FDownloading = false;
      Self->FDownloadComplete.emit();
    }
    break;
  default: break;
  }
}

void TWebKitView::OnProgress(GObject *, GParamSpec *, gpointer Data) {
  auto *Self = static_cast<TWebKitView *>(Data);
  double Fraction = webkit_web_view_get_estimated_load_progress(Self->FView);
  Self->FProgressChange.emit(std::lround(Fraction * ProgressScale), ProgressScale);
}

void TWebKitView::OnTitle(GObject *, GParamSpec *, gpointer Data) {
  auto *Self = static_cast<TWebKitView *>(Data);
  Self->FTitleChange.emit(Self->Title());
}

void TWebKitView::OnMouseTarget(WebKitWebView *, gpointer HitTest, guint, gpointer Data) {
  auto *Self = static_cast<TWebKitView *>(Data);
  auto *Hit = static_cast<WebKitHitTestResult *>(HitTest);
  std::string Text;
  if (webkit_hit_test_result_context_is_link(Hit))
    if (const char *Link = webkit_hit_test_result_get_link_uri(Hit))
      Text = Link;
  if (Text != Self->FStatusText) {
    Self->FStatusText = Text;
    Self->FStatusTextChange.emit(Text);
  }
}

gboolean TWebKitView::OnDecidePolicy(WebKitWebView *View, gpointer DecisionPtr, int Type, gpointer Data) {
  auto *Self = static_cast<TWebKitView *>(Data);
  auto *Decision = static_cast<WebKitPolicyDecision *>(DecisionPtr);
  if (Type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link asking for a new window opens in this one.
    WebKitNavigationAction *Action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(Decision));
    webkit_policy_decision_ignore(Decision);
    if (Self->NoteNavigation(Action))
      webkit_web_view_load_request(View, webkit_navigation_action_get_request(Action));
    return TRUE;
  }
  if (Type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (Self->NoteNavigation(
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(Decision))))
      return FALSE;
    webkit_policy_decision_ignore(Decision);
    return TRUE;
  }
  if (Type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return Self->DecideResponse(Decision);
  return FALSE;
}

// Navigations of every frame pass here; false when the view does not go there. Only the user's
// own click on a link marks its address (and Back or Forward, which are the user's clicks too, to
// a page that was followed before); refreshes, relocations, scripts and forms sent by themselves
// mark nothing. A relocation of a clicked address is marked too. A click on the about page's home
// asks the owner for the about page, and one on an address of another program (mailto:) hands it
// to that program; without a click, those go nowhere.
bool TWebKitView::NoteNavigation(gpointer ActionPtr) {
  auto *Action = static_cast<WebKitNavigationAction *>(ActionPtr);
  std::string Uri = RequestUri(webkit_navigation_action_get_request(Action));
  WebKitNavigationType Kind = webkit_navigation_action_get_navigation_type(Action);
  bool Click = Kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && webkit_navigation_action_is_user_gesture(Action);
  if (Uri == AboutHome || Uri == std::string(AboutHome) + "/") {
    if (Click)
      FAboutRequest.emit();
    return false;
  }
  if (Uri.rfind(EnclosureBase, 0) == 0) {
    if (Click)
      OpenEnclosure(Uri.substr(std::strlen(EnclosureBase)));
    return false;
  }
  if (!ViewShows(Uri)) {
    if (Click)
      OpenOutside(Uri);
    return false;
  }
  if (Uri == BuiltPageBase && (Kind == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || Kind == WEBKIT_NAVIGATION_TYPE_RELOAD))
    FReturningToBuilt = true; // the scheme's answer serves the entry's page, once
  if (Uri.empty() || IsBuiltAddress(Uri))
    return true;
  bool Relocated = webkit_navigation_action_is_redirect(Action) && !FClicked.empty();
  bool Returning = Kind == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD && FFollowedPages.count(Uri);
  if (Click || Relocated || Returning)
    FClicked.insert(Uri);
  return true;
}

// The answer to a load is in: downloads are refused unless the user clicked for them; the main
// frame's new page gets scripts only when it is followed.
bool TWebKitView::DecideResponse(gpointer DecisionPtr) {
  auto *Decision = WEBKIT_RESPONSE_POLICY_DECISION(DecisionPtr);
  auto *Policy = WEBKIT_POLICY_DECISION(DecisionPtr);
  std::string Uri = RequestUri(webkit_response_policy_decision_get_request(Decision));
  bool Clicked = FClicked.count(Uri) > 0 && !IsBuiltAddress(Uri);
  if (IsDownloadAnswer(Decision)) {
    // A download leaves the page shown, and its scripts, as they are.
    FClicked.erase(Uri);
    if (!Clicked) {
      webkit_policy_decision_ignore(Policy);
      RefuseDownload(Uri);
      return true;
    }
    FDownloadAllowed.insert(Uri);
    webkit_policy_decision_download(Policy);
    return true;
  }
  if (webkit_response_policy_decision_is_main_frame_main_resource(Decision)) {
    FFollowed = !IsBuiltAddress(Uri) && (Clicked || FFollowed);
    FClicked.clear();
    if (FFollowed)
      FFollowedPages.insert(Uri);
    // Set before the page is let in, so its first script already sees it.
    SetJavaScript(FFollowed);
  }
  return false;
}

gboolean TWebKitView::OnContextMenu(WebKitWebView *, gpointer MenuPtr, GdkEvent *, gpointer, gpointer) {
  // Saving from the menu would bypass the click rule: those entries are left out.
  auto *Menu = static_cast<WebKitContextMenu *>(MenuPtr);
  for (guint I = webkit_context_menu_get_n_items(Menu); I-- > 0;) {
    WebKitContextMenuItem *Item = webkit_context_menu_get_item_at_position(Menu, I);
    switch (webkit_context_menu_item_get_stock_action(Item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: webkit_context_menu_remove(Menu, Item); break;
    default: break;
    }
  }
  return FALSE;
}

GtkWidget *TWebKitView::OnCreate(WebKitWebView *View, gpointer ActionPtr, gpointer) {
  auto *Action = static_cast<WebKitNavigationAction *>(ActionPtr);
  webkit_web_view_load_request(View, webkit_navigation_action_get_request(Action));
  return nullptr;
}

void TWebKitView::OnProcessGone(WebKitWebView *, int, gpointer Data) {
  // A page process that dies mid-load never reports the end of it: close the bracket here.
  auto *Self = static_cast<TWebKitView *>(Data);
  if (Self->FDownloading) {
    Self->FDownloading = false;
    Self->FDownloadComplete.emit();
  }
}

void TWebKitView::OnHistoryChanged(gpointer, gpointer, gpointer Removed, gpointer Data) {
  auto *Self = static_cast<TWebKitView *>(Data);
  Self->ForgetBuiltPages(static_cast<GList *>(Removed));
  Self->ReportCommandStates();
}

} // namespace vesk

// The module's entry point: the program looks it up by name when it makes its first view.
extern "C" __attribute__((visibility("default"))) vesk::TWebView *VeskCreateWebView(vesk::TWebViewShared *Shared) {
  vesk::Shared = Shared;
  return new vesk::TWebKitView();
}
