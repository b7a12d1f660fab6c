/*
 * Follows the desktop's colour scheme over a private bus connection and combines it with GTK's
 * theme settings. FScheme is the shared state: Start fills it with a blocking call, then the
 * change signal, the portal's coming and going and the asynchronous reads replace it from the main
 * loop, and Read only reports the latest value. The callbacks hold a bare pointer to the watch, so
 * the destructor cancels and unsubscribes before it lets the connection go. FLent marks the time
 * in which GTK's prefer-dark setting is ours and not the desktop's.
 */
#include "platform/DesktopLook.h"
#include "platform/GlibPtr.h"

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

namespace vesk {

namespace {

using glibptr::TErrorPtr;
using glibptr::TVariantPtr;

// A connection of our own: losing the shared one would end the process.
GDBusConnection *ConnectSessionBus() {
  GError *Raw = nullptr;
  std::unique_ptr<gchar, decltype(&g_free)> Address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &Raw),
                                                    &g_free);
  TErrorPtr Failure(Raw); // no bus: the portal is simply silent
  if (!Address)
    return nullptr;
  Raw = nullptr;
  GDBusConnection *Connection = g_dbus_connection_new_for_address_sync(
      Address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &Raw);
  Failure.reset(Raw); // likewise
  if (Connection)
    g_dbus_connection_set_exit_on_close(Connection, FALSE);
  return Connection;
}

// The result is a floating reference that the D-Bus call consumes, so each call needs a fresh one.
GVariant *ReadArguments() { return g_variant_new("(ss)", SAppearanceNamespace, SColorSchemeKey); }

// A portal older than ReadOne answers only Read.
bool NoReadOne(const GError *E) { return g_error_matches(E, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD); }

} // namespace

TDesktopLookWatch::~TDesktopLookWatch() {
  LendDarkToWebPages(false);
  // Cancelling doesn't drop the callback: OnReadDone still runs later, with a cancelled error and
  // a pointer to a watch that is gone.
  if (FCancel) {
    g_cancellable_cancel(FCancel);
    g_object_unref(FCancel);
  }
  if (FNameWatch)
    g_bus_unwatch_name(FNameWatch);
  if (FBus) {
    if (FSignal)
      g_dbus_connection_signal_unsubscribe(FBus, FSignal);
    g_object_unref(FBus);
  }
}

int TDesktopLookWatch::SchemeOf(GVariant *Value) {
  // Read wraps the value in one more variant than ReadOne does.
  TVariantPtr Inner(g_variant_ref(Value));
  // The inner value is fetched with its own reference before reset releases the wrapper around it.
  while (Inner && g_variant_is_of_type(Inner.get(), G_VARIANT_TYPE_VARIANT))
    Inner.reset(g_variant_get_variant(Inner.get()));
  if (!Inner || !g_variant_is_of_type(Inner.get(), G_VARIANT_TYPE_UINT32))
    return PortalNoAnswer;
  const guint32 Scheme = g_variant_get_uint32(Inner.get());
  // 0, 1 and 2 pass through and a 7 becomes PortalNoPreference; a value of another type was
  // already taken as PortalNoAnswer above.
  return Scheme <= 2 ? static_cast<int>(Scheme) : PortalNoPreference;
}

void TDesktopLookWatch::Start(int TimeoutMs) {
  if (FStarted)
    return;
  FStarted = true;
  FBus = ConnectSessionBus();
  if (!FBus)
    return;
  FCancel = g_cancellable_new();
  // Subscribed before the first read, so a change made between the two isn't lost. The namespace
  // is matched against the signal's first argument, which keeps other settings' changes away.
  FSignal = g_dbus_connection_signal_subscribe(FBus, SPortalBusName, SPortalSettings, "SettingChanged",
                                               SPortalObjectPath, SAppearanceNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                               OnSettingChanged, this, nullptr);
  // The first answer is waited for, so the first page already knows it; a portal that starts
  // later (or starts again) is asked when it appears.
  for (const char *Method : {"ReadOne", "Read"}) {
    GError *Raw = nullptr;
    // The timeout holds for each call: a portal that answers only Read can take up to twice
    // TimeoutMs in all.
    TVariantPtr Reply(g_dbus_connection_call_sync(FBus, SPortalBusName, SPortalObjectPath, SPortalSettings, Method,
                                                  ReadArguments(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                                                  TimeoutMs, nullptr, &Raw));
    TErrorPtr Error(Raw); // no portal, or no such setting: silent
    if (Reply) {
      TVariantPtr Value(g_variant_get_child_value(Reply.get(), 0));
      FScheme = SchemeOf(Value.get());
      break;
    }
    // Only an unknown method is worth the second try; after a timeout or a missing portal, Read
    // would just wait again, and FScheme stays PortalNoAnswer.
    if (!NoReadOne(Error.get()))
      break;
  }
  // A portal that is already running is reported as appeared too, so it is read once more from the
  // main loop.
  FNameWatch = g_bus_watch_name_on_connection(FBus, SPortalBusName, G_BUS_NAME_WATCHER_FLAGS_NONE, OnPortalAppeared,
                                              OnPortalVanished, this, nullptr);
}

namespace {
// Travels with one asynchronous call: ReadAsync allocates it and OnReadDone frees it on every
// path, the cancelled one included.
struct TRead {
  TDesktopLookWatch *Self;
  bool Old; // the Read fallback
};
} // namespace

void TDesktopLookWatch::ReadAsync(bool Old) {
  g_dbus_connection_call(FBus, SPortalBusName, SPortalObjectPath, SPortalSettings, Old ? "Read" : "ReadOne",
                         ReadArguments(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, FCancel, OnReadDone,
                         new TRead{this, Old});
}

void TDesktopLookWatch::OnReadDone(GObject *Source, GAsyncResult *Result, gpointer Data) {
  std::unique_ptr<TRead> Call(static_cast<TRead *>(Data));
  GError *Raw = nullptr;
  TVariantPtr Reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(Source), Result, &Raw));
  TErrorPtr Error(Raw);
  // Must come before any use of Call->Self.
  if (g_error_matches(Error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return; // the watch is gone
  if (Reply) {
    TVariantPtr Value(g_variant_get_child_value(Reply.get(), 0));
    Call->Self->FScheme = SchemeOf(Value.get());
  } else if (!Call->Old && NoReadOne(Error.get())) {
    // The retry carries Old as true, so a read falls back at most once. Any other error leaves
    // FScheme as it was.
    Call->Self->ReadAsync(true);
  }
}

void TDesktopLookWatch::OnSettingChanged(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                                         const gchar *, GVariant *Parameters, gpointer Data) {
  auto *Self = static_cast<TDesktopLookWatch *>(Data);
  if (!g_variant_is_of_type(Parameters, G_VARIANT_TYPE("(ssv)")))
    return;
  const gchar *Namespace = nullptr, *Key = nullptr;
  GVariant *Raw = nullptr;
  // The two texts are borrowed from Parameters, while the value comes with a reference of its own
  // that must be released.
  g_variant_get(Parameters, "(&s&sv)", &Namespace, &Key, &Raw);
  TVariantPtr Value(Raw);
  if (std::strcmp(Namespace, SAppearanceNamespace) == 0 && std::strcmp(Key, SColorSchemeKey) == 0)
    Self->FScheme = SchemeOf(Value.get());
}

void TDesktopLookWatch::OnPortalAppeared(GDBusConnection *, const gchar *, const gchar *, gpointer Data) {
  static_cast<TDesktopLookWatch *>(Data)->ReadAsync(false);
}

void TDesktopLookWatch::OnPortalVanished(GDBusConnection *, const gchar *, gpointer Data) {
  // Also runs when the connection closes, so an old answer doesn't outlast the portal that gave
  // it.
  static_cast<TDesktopLookWatch *>(Data)->FScheme = PortalNoAnswer;
}

TDesktopLook TDesktopLookWatch::Read() const {
  TDesktopLook Look;
  Look.PortalColorScheme = FScheme;
  if (GtkSettings *Settings = gtk_settings_get_default()) {
    gboolean PreferDark = FALSE;
    gchar *Theme = nullptr;
    // The theme name comes back as a copy to free; the environment's text below is not ours to
    // free.
    g_object_get(Settings, "gtk-application-prefer-dark-theme", &PreferDark, "gtk-theme-name", &Theme, nullptr);
    // While lent, the desktop's own value is the one it had before: off.
    Look.PreferDarkTheme = PreferDark && !FLent;
    Look.ThemeName = Theme ? Theme : "";
    g_free(Theme);
  }
  if (const char *Override = g_getenv("GTK_THEME"))
    Look.ThemeOverride = Override;
  return Look;
}

void TDesktopLookWatch::LendDarkToWebPages(bool Dark) {
  GtkSettings *Settings = gtk_settings_get_default();
  if (!Settings || Dark == FLent)
    return;
  // FLent is still false here, so Read reports GTK's setting unmasked.
  if (Dark && GtkThemeIsDark(Read()))
    return; // GTK draws dark already, and web pages see it so
  g_object_set(Settings, "gtk-application-prefer-dark-theme", Dark ? TRUE : FALSE, nullptr);
  FLent = Dark;
}

} // namespace vesk
