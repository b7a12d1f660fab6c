// WebKitWebView behind the operations and events the content window uses.
#include "platform/WebView.h"

#include <webkit2/webkit2.h>

#include <cmath>
#include <memory>
#include <utility>

namespace vesk {

const char *const TWebView::BuiltPageBase = "vesk://page/";

namespace {

// One answer for all views, made at first use. Until SetSchemeAnswer fills it, it tests false and
// each vesk request gets the 404 page.
TWebView::TSchemeAnswer &SchemeAnswer() {
  static TWebView::TSchemeAnswer Answer;
  return Answer;
}

const char NotFoundPage[] = "<html><head><title>Not found</title></head>"
                            "<body><p>The page you asked for is not part of this program.</p></body></html>";

// WebKit reads the stream after this function has returned, so the data moves into a string on the
// heap. The GBytes points into that string without copying, and its free function deletes it with
// the last reference; the unrefs at the end drop only our own.
void FinishScheme(WebKitURISchemeRequest *Request, int Status, const std::string &MimeType, std::string Data) {
  auto *Copy = new std::string(std::move(Data));
  GBytes *Bytes = g_bytes_new_with_free_func(Copy->data(), Copy->size(),
                                             [](gpointer P) { delete static_cast<std::string *>(P); }, Copy);
  GInputStream *Stream = g_memory_input_stream_new_from_bytes(Bytes);
  WebKitURISchemeResponse *Response = webkit_uri_scheme_response_new(Stream, static_cast<gint64>(Copy->size()));
  webkit_uri_scheme_response_set_status(Response, static_cast<guint>(Status), nullptr);
  webkit_uri_scheme_response_set_content_type(Response, MimeType.c_str());
  webkit_uri_scheme_request_finish_with_response(Request, Response);
  g_object_unref(Response);
  g_object_unref(Stream);
  g_bytes_unref(Bytes);
}

// "vesk://Host/Path": answered from the program itself, never from a file or the network.
void AnswerVeskScheme(WebKitURISchemeRequest *Request, gpointer) {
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
  if (SchemeAnswer() && SchemeAnswer()(Host, Path, MimeType, Data))
    FinishScheme(Request, 200, MimeType, std::move(Data));
  else
    FinishScheme(Request, 404, "text/html", NotFoundPage);
}

// The scheme is to be registered only once for a context, so the first call does it and later
// calls return the same pointer. The default context belongs to WebKit and is not released here.
WebKitWebContext *SharedContext() {
  static WebKitWebContext *Context = nullptr;
  if (!Context) {
    Context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(Context, "vesk", AnswerVeskScheme, nullptr, nullptr);
  }
  return Context;
}

// Pages of our own making, and addresses that carry their content inline, never run scripts.
bool IsBuiltAddress(const std::string &Uri) {
  return Uri.empty() || Uri.rfind("vesk:", 0) == 0 || Uri.rfind("about:", 0) == 0 || Uri.rfind("data:", 0) == 0;
}

} // namespace

TWebView::TWebView() {
  WebKitSettings *Settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(Settings, FALSE);
  webkit_settings_set_enable_javascript_markup(Settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(Settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(Settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(Settings, FALSE);
  webkit_settings_set_enable_developer_extras(Settings, FALSE);

  // The context can be given only while the view is being constructed, hence g_object_new with
  // properties. Scripts are already off in Settings, so the view starts without them;
  // OnLoadChanged then decides for each load.
  FView = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedContext(), "settings", Settings, nullptr));
  g_object_unref(Settings);
  // A new widget has a floating reference; sinking it makes it ours, so the view outlives removal
  // from a container until the destructor drops it.
  g_object_ref_sink(FView);
  FWidget = Glib::wrap(GTK_WIDGET(FView));

  g_signal_connect(FView, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(FView, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
  g_signal_connect(FView, "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(FView, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(FView, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(FView, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(FView, "web-process-terminated", G_CALLBACK(OnProcessGone), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(FView), "changed", G_CALLBACK(OnHistoryChanged), this);
}

TWebView::~TWebView() {
  // Handlers hold a bare pointer to this object, so they go first: stopping the load or destroying
  // the widget could otherwise still call them. The history list is an object of its own and needs
  // its own disconnect, made while FView is still alive to ask for it.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(FView), this);
  g_signal_handlers_disconnect_by_data(FView, this);
  webkit_web_view_stop_loading(FView);
  gtk_widget_destroy(GTK_WIDGET(FView));
  g_object_unref(FView);
}

void TWebView::SetSchemeAnswer(TSchemeAnswer Answer) { SchemeAnswer() = std::move(Answer); }

void TWebView::SetJavaScript(bool On) {
  WebKitSettings *Settings = webkit_web_view_get_settings(FView);
  // Only the first setting is compared, which works because the two are changed together. The
  // settings object was made for this view alone, so other views keep theirs.
  if (static_cast<bool>(webkit_settings_get_enable_javascript(Settings)) == On)
    return;
  webkit_settings_set_enable_javascript(Settings, On);
  webkit_settings_set_enable_javascript_markup(Settings, On);
}

bool TWebView::JavaScriptEnabled() const {
  return webkit_settings_get_enable_javascript(webkit_web_view_get_settings(FView));
}

void TWebView::LoadHtml(const std::string &Html) {
  // Off before the page reaches the view, so not even its first script can run.
  SetJavaScript(false);
  // g_bytes_new copies the page, so Html need not outlive the call. The base address starts with
  // vesk:, so OnLoadChanged leaves scripts off when this load starts.
  GBytes *Bytes = g_bytes_new(Html.data(), Html.size());
  webkit_web_view_load_bytes(FView, Bytes, "text/html", "UTF-8", BuiltPageBase);
  g_bytes_unref(Bytes);
}

// Sets no script state itself: OnLoadChanged derives it from the address once the load starts.
void TWebView::LoadUri(const std::string &Uri) { webkit_web_view_load_uri(FView, Uri.c_str()); }
void TWebView::GoBack() { webkit_web_view_go_back(FView); }
void TWebView::GoForward() { webkit_web_view_go_forward(FView); }
void TWebView::Stop() { webkit_web_view_stop_loading(FView); }

void TWebView::PrintPreview(Gtk::Window &Parent) {
  WebKitPrintOperation *Operation = webkit_print_operation_new(FView);
  // The operation lives until it reports that it has finished (or at once when cancelled).
  g_signal_connect(Operation, "finished", G_CALLBACK(+[](WebKitPrintOperation *Op, gpointer) { g_object_unref(Op); }),
                   nullptr);
  if (webkit_print_operation_run_dialog(Operation, Parent.gobj()) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
    g_object_unref(Operation);
}

bool TWebView::Busy() const { return webkit_web_view_is_loading(FView); }
bool TWebView::ReadyStateComplete() const { return !webkit_web_view_is_loading(FView); }
bool TWebView::CanGoBack() const { return webkit_web_view_can_go_back(FView); }
bool TWebView::CanGoForward() const { return webkit_web_view_can_go_forward(FView); }

std::string TWebView::Uri() const {
  const char *U = webkit_web_view_get_uri(FView);
  return U ? U : "";
}

std::string TWebView::Title() const {
  const char *T = webkit_web_view_get_title(FView);
  return T ? T : "";
}

void TWebView::ReportCommandStates() {
  // Sends both states even when neither has changed, so listeners must accept repeats.
  FCommandStateChange.emit(CSC_NAVIGATEBACK, CanGoBack());
  FCommandStateChange.emit(CSC_NAVIGATEFORWARD, CanGoForward());
}

void TWebView::OnLoadChanged(WebKitWebView *View, int Event, gpointer Data) {
  auto *Self = static_cast<TWebView *>(Data);
  switch (Event) {
  case WEBKIT_LOAD_STARTED:
    // The main frame's new address is known here, before any of its content arrives.
    Self->SetJavaScript(!IsBuiltAddress(Self->Uri()));
    // FDownloading pairs the two signals. If load B replaces load A, A's start sends the begin,
    // A's finish is passed over while B is loading, B's start finds the flag set, and B's finish
    // sends the one complete.
    if (!Self->FDownloading) {
      Self->FDownloading = true;
      Self->FDownloadBegin.emit();
    }
    break;
  case WEBKIT_LOAD_COMMITTED:
    Self->ReportCommandStates();
    break;
  case WEBKIT_LOAD_FINISHED:
    // A load replaced by a newer one finishes too; the bracket closes only with the last.
    if (Self->FDownloading && !webkit_web_view_is_loading(View)) {
      // Cleared before the signal, so a load started from a handler opens a bracket of its own.
      Self->FDownloading = false;
      Self->FDownloadComplete.emit();
    }
    break;
  default:
    break;
  }
}

void TWebView::OnProgress(GObject *, GParamSpec *, gpointer Data) {
  auto *Self = static_cast<TWebView *>(Data);
  double Fraction = webkit_web_view_get_estimated_load_progress(Self->FView);
  // A fraction of 0.25 is reported as 2500 of 10000.
  Self->FProgressChange.emit(std::lround(Fraction * ProgressScale), ProgressScale);
}

void TWebView::OnTitle(GObject *, GParamSpec *, gpointer Data) {
  auto *Self = static_cast<TWebView *>(Data);
  Self->FTitleChange.emit(Self->Title());
}

void TWebView::OnMouseTarget(WebKitWebView *, gpointer HitTest, guint, gpointer Data) {
  auto *Self = static_cast<TWebView *>(Data);
  auto *Hit = static_cast<WebKitHitTestResult *>(HitTest);
  std::string Text;
  if (webkit_hit_test_result_context_is_link(Hit))
    if (const char *Link = webkit_hit_test_result_get_link_uri(Hit))
      Text = Link;
  // The event also comes for moves that leave the link unchanged; only a new text is sent on. Off
  // a link Text is empty, which clears the status once.
  if (Text != Self->FStatusText) {
    Self->FStatusText = Text;
    Self->FStatusTextChange.emit(Text);
  }
}

gboolean TWebView::OnDecidePolicy(WebKitWebView *View, gpointer DecisionPtr, int Type, gpointer) {
  auto *Decision = static_cast<WebKitPolicyDecision *>(DecisionPtr);
  if (Type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link asking for a new window opens in this one.
    WebKitNavigationAction *Action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(Decision));
    WebKitURIRequest *Request = webkit_navigation_action_get_request(Action);
    // Ignoring the decision stops the new window; the same request is then loaded here. TRUE tells
    // WebKit the decision has been dealt with, while the FALSE at the end leaves it to WebKit's
    // default.
    webkit_policy_decision_ignore(Decision);
    webkit_web_view_load_request(View, Request);
    return TRUE;
  }
  if (Type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Content the view cannot show is not saved behind the user's back.
    auto *Response = WEBKIT_RESPONSE_POLICY_DECISION(Decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(Response)) {
      webkit_policy_decision_ignore(Decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget *TWebView::OnCreate(WebKitWebView *View, gpointer ActionPtr, gpointer) {
  auto *Action = static_cast<WebKitNavigationAction *>(ActionPtr);
  // Null tells WebKit that no new view was made; the request loads in the present one, as in
  // OnDecidePolicy.
  webkit_web_view_load_request(View, webkit_navigation_action_get_request(Action));
  return nullptr;
}

void TWebView::OnProcessGone(WebKitWebView *, int, gpointer Data) {
  // A page process that dies mid-load never reports the end of it: close the bracket here.
  auto *Self = static_cast<TWebView *>(Data);
  // With no bracket open nothing is sent, so a complete never comes without its begin. Clearing
  // the flag also keeps a late finish event from sending a second one.
  if (Self->FDownloading) {
    Self->FDownloading = false;
    Self->FDownloadComplete.emit();
  }
}

void TWebView::OnHistoryChanged(gpointer, gpointer, gpointer, gpointer Data) {
  // The added and removed entries are not needed, since the view itself is asked for both states.
  static_cast<TWebView *>(Data)->ReportCommandStates();
}

} // namespace vesk
