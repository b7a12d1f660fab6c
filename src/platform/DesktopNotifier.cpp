/*
 * Shows and takes back a single desktop notification through a GApplication that Start registers.
 * FApp is set only once registration and the bus connection both hold, so it doubles as the
 * started flag and a failed Start can be tried again. FShown keeps Withdraw from calling GIO when
 * nothing was sent.
 */
#include "platform/DesktopNotifier.h"

#include <memory>

namespace vesk {

namespace {

struct TErrorFree {
  void operator()(GError *E) const { g_error_free(E); }
};

} // namespace

TDesktopNotifier::~TDesktopNotifier() {
  if (FApp)
    g_object_unref(FApp);
}

bool TDesktopNotifier::Start(std::string &Error) {
  if (FApp)
    return true;
  GApplication *App = g_application_new(SNotifierAppId, G_APPLICATION_NON_UNIQUE);
  GSimpleAction *Show = g_simple_action_new("show-window", nullptr);
  // The plus sign makes the lambda a plain function pointer, as G_CALLBACK needs. OnActivate is
  // looked up at each click, so it may be set after Start.
  g_signal_connect(Show, "activate", G_CALLBACK(+[](GSimpleAction *, GVariant *, gpointer Self) {
                     auto *N = static_cast<TDesktopNotifier *>(Self);
                     if (N->OnActivate)
                       N->OnActivate();
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(App), G_ACTION(Show));
  // The action map holds its own reference.
  g_object_unref(Show);
  GError *Raw = nullptr;
  const bool Registered = g_application_register(App, nullptr, &Raw);
  std::unique_ptr<GError, TErrorFree> Err(Raw);
  // Without a session bus there is nobody to show a notification: the reader runs on without them.
  if (!Registered || !g_application_get_dbus_connection(App)) {
    // Registration can succeed without a bus; there is no GError then, hence the fixed text.
    Error = Err ? Err->message : "no session bus";
    g_object_unref(App);
    return false;
  }
  FApp = App;
  return true;
}

void TDesktopNotifier::Send(const std::string &Title, const std::string &Body) {
  if (!FApp)
    return;
  GNotification *N = g_notification_new(Title.c_str());
  g_notification_set_body(N, Body.c_str());
  // The "app." prefix points to the application's action map, where Start put "show-window".
  g_notification_set_default_action(N, "app.show-window");
  g_application_send_notification(FApp, SRefreshNotificationId, N);
  g_object_unref(N);
  FShown = true;
}

void TDesktopNotifier::Withdraw() {
  if (!FApp || !FShown)
    return;
  g_application_withdraw_notification(FApp, SRefreshNotificationId);
  FShown = false;
}

} // namespace vesk
