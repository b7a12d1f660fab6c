// The trial that tells whether WebKit's page processes can run in their sandbox here, kept
// between starts in the user's cache folder.
#include "platform/webkit/WebKitSandbox.h"

#include <webkit2/webkit2.h>

#include <glib/gstdio.h>
#include <sys/utsname.h>

#include <string>

namespace vesk {

namespace {

// Whether WebKit's page-process sandbox can run here: bubblewrap must be able to make its
// namespaces (a container may forbid them) and xdg-dbus-proxy must be there. The sandbox is
// asked for only when a trial run works, rather than risk page processes that can't start.
bool SandboxTrialRuns(const gchar *Bwrap) {
  const gchar *Argv[] = {Bwrap,
                         "--ro-bind",
                         "/",
                         "/",
                         "--unshare-user-try",
                         "--unshare-pid",
                         "--unshare-ipc",
                         "--unshare-net",
                         "--unshare-uts",
                         "--die-with-parent",
                         "--proc",
                         "/proc",
                         "--dev",
                         "/dev",
                         "true",
                         nullptr};
  gint Status = -1;
  GError *Error = nullptr;
  bool Runs = false;
  if (g_spawn_sync(nullptr, const_cast<gchar **>(Argv), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                   nullptr, nullptr, &Status, &Error))
    Runs = g_spawn_check_wait_status(Status, nullptr);
  else
    g_warning("bubblewrap did not start: %s", Error->message);
  g_clear_error(&Error);
  return Runs;
}

// What the trial's answer depends on: this program and WebKit, both helper programs as installed,
// and the kernel. The answer is kept under that key, so the trial runs once for them, not at
// every start.
std::string SandboxKey(const gchar *Bwrap, const gchar *Proxy) {
  auto Identity = [](const gchar *Path) {
    GStatBuf Info{};
    if (g_stat(Path, &Info) != 0)
      return std::string(Path) + " missing";
    return std::string(Path) + " " + std::to_string(static_cast<long long>(Info.st_mtime)) + " " +
           std::to_string(static_cast<long long>(Info.st_size));
  };
  struct utsname System {};
  uname(&System);
  return std::string("vesk ") + VESK_VERSION + "; webkit " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version()) + "; bwrap " +
         Identity(Bwrap) + "; proxy " + Identity(Proxy) + "; kernel " + System.release;
}

} // namespace

bool SandboxRuns() {
  gchar *Bwrap = g_find_program_in_path("bwrap");
  gchar *Proxy = g_find_program_in_path("xdg-dbus-proxy");
  bool Runs = false;
  if (Bwrap && Proxy) {
    gchar *Folder = g_build_filename(g_get_user_cache_dir(), "vesk-rss", nullptr);
    gchar *File = g_build_filename(Folder, "sandbox", nullptr);
    const std::string Key = SandboxKey(Bwrap, Proxy);
    gchar *Kept = nullptr;
    if (g_file_get_contents(File, &Kept, nullptr, nullptr) && Kept == Key + "\nyes\n") {
      Runs = true;
    } else if (Kept && Kept == Key + "\nno\n") {
      Runs = false;
    } else {
      Runs = SandboxTrialRuns(Bwrap);
      // Kept for the next start; a cache that can't be written only means another trial then.
      const std::string Text = Key + (Runs ? "\nyes\n" : "\nno\n");
      if (g_mkdir_with_parents(Folder, 0700) == 0)
        g_file_set_contents(File, Text.c_str(), static_cast<gssize>(Text.size()), nullptr);
    }
    g_free(Kept);
    g_free(File);
    g_free(Folder);
  }
  g_free(Bwrap);
  g_free(Proxy);
  return Runs;
}

} // namespace vesk
