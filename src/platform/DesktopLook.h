// What the desktop says of its colour scheme: the settings portal's org.freedesktop.appearance
// color-scheme over the session bus (read once, then followed through its SettingChanged signal
// and the portal's coming and going), and GTK's theme settings. It also lends GTK's prefer-dark
// setting, which WebKit hands to web pages as prefers-color-scheme.
#pragma once

#include "support/PageLook.h"

#include <gio/gio.h>

namespace vesk {

constexpr const char *SPortalBusName = "org.freedesktop.portal.Desktop";
constexpr const char *SPortalObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char *SPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char *SAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char *SColorSchemeKey = "color-scheme";

class TDesktopLookWatch {
public:
  TDesktopLookWatch() = default;
  ~TDesktopLookWatch(); // gives back a lent prefer-dark setting and leaves the bus
  TDesktopLookWatch(const TDesktopLookWatch &) = delete;
  TDesktopLookWatch &operator=(const TDesktopLookWatch &) = delete;

  // Connects to the session bus and asks the portal once, waiting up to TimeoutMs; from then on
  // its changes arrive on the main loop. Without a bus or a portal the portal stays silent.
  void Start(int TimeoutMs = 500);
  bool Started() const { return FStarted; }

  // The desktop's look now. The prefer-dark setting is the desktop's own, not the one lent.
  TDesktopLook Read() const;
  int PortalColorScheme() const { return FScheme; }

  // While Dark holds and GTK does not draw dark of its own, sets GTK's prefer-dark setting (for
  // the whole program: GTK keeps one per screen); false gives the desktop's value back.
  void LendDarkToWebPages(bool Dark);
  bool Lending() const { return FLent; }

private:
  static void OnSettingChanged(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *,
                               GVariant *Parameters, gpointer Self);
  static void OnPortalAppeared(GDBusConnection *, const gchar *, const gchar *, gpointer Self);
  static void OnPortalVanished(GDBusConnection *, const gchar *, gpointer Self);
  static void OnReadDone(GObject *Source, GAsyncResult *Result, gpointer Self);
  void ReadAsync(bool Old);
  // The color-scheme in a portal's answer, or PortalNoAnswer.
  static int SchemeOf(GVariant *Value);

  bool FStarted = false;
  GDBusConnection *FBus = nullptr;     // Owning reference; a connection of our own
  GCancellable *FCancel = nullptr;     // Owning reference; stops answers still on their way
  guint FSignal = 0, FNameWatch = 0;
  int FScheme = PortalNoAnswer;
  bool FLent = false;
};

} // namespace vesk
