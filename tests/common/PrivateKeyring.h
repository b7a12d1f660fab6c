// Runs tests of this program again inside a private session bus (dbus-run-session) with a private
// gnome-keyring-daemon, unlocked with an empty password, in folders of the test's own. The caller
// skips, with the reason printed, only when the bus or the daemon can't be started; once the
// daemon answers on the bus, any failure of the tests run there is a failure.
#pragma once

#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vesk::test {

struct TKeyringRun {
  bool Skipped = false;
  std::string Why; // the reason for a skip
  bool Passed = false;
  std::string Output;
};

// Runs this program's tests matching Filter (disabled ones included) under the private keyring;
// Dir gets "data" and "run" folders (XDG_DATA_HOME, XDG_RUNTIME_DIR) and is HOME; EnvName=Dir is set
// too, for the tests to find their folder.
inline TKeyringRun RunUnderPrivateKeyring(const std::string &Filter, const TTempDir &Dir, const char *EnvName) {
  TKeyringRun R;
  std::unique_ptr<gchar, decltype(&g_free)> Bus(g_find_program_in_path("dbus-run-session"), g_free);
  std::unique_ptr<gchar, decltype(&g_free)> Keyring(g_find_program_in_path("gnome-keyring-daemon"), g_free);
  if (!Bus || !Keyring) {
    R.Skipped = true;
    R.Why = "dbus-run-session or gnome-keyring-daemon is not installed";
    return R;
  }
  std::filesystem::create_directories(Dir.File("data"));
  std::filesystem::create_directories(Dir.File("run"));
  std::filesystem::permissions(Dir.File("run"), std::filesystem::perms::owner_all);
  char Self[4096];
  ssize_t N = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (N <= 0) {
    R.Why = "cannot find this program";
    return R;
  }
  Self[N] = '\0';

  // Exit 77 only when the daemon can't be started or never answers on the bus; the answer is asked
  // for with dbus-send, so no code of ours decides a skip.
  const std::string Script =
      "echo VESK-BUS-UP; "
      "echo '' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || "
      "{ echo 'VESK-SKIP: gnome-keyring-daemon did not start'; exit 77; }; "
      "n=0; until dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
      "org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Service string:Collections "
      ">/dev/null 2>&1; do n=$((n+1)); "
      "[ $n -ge 100 ] && { echo 'VESK-SKIP: gnome-keyring-daemon never answered on the bus'; exit 77; }; "
      "sleep 0.1; done; "
      "exec \"$0\" --gtest_also_run_disabled_tests --gtest_filter=" +
      Filter;
  std::vector<std::string> Args = {"timeout", "120", Bus.get(), "--", "sh", "-c", Script, Self};
  std::vector<char *> Argv;
  for (std::string &A : Args)
    Argv.push_back(A.data());
  Argv.push_back(nullptr);

  gchar **Env = g_get_environ();
  Env = g_environ_setenv(Env, EnvName, Dir.Path().c_str(), TRUE);
  Env = g_environ_setenv(Env, "XDG_DATA_HOME", Dir.File("data").c_str(), TRUE);
  Env = g_environ_setenv(Env, "XDG_RUNTIME_DIR", Dir.File("run").c_str(), TRUE);
  Env = g_environ_setenv(Env, "HOME", Dir.Path().c_str(), TRUE);
  Env = g_environ_unsetenv(Env, "DBUS_SESSION_BUS_ADDRESS");
  Env = g_environ_unsetenv(Env, "DISPLAY");
  gchar *Out = nullptr, *Err = nullptr;
  gint Status = 0;
  GError *Error = nullptr;
  gboolean Ran =
      g_spawn_sync(nullptr, Argv.data(), Env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &Out, &Err, &Status, &Error);
  g_strfreev(Env);
  R.Output = std::string(Out ? Out : "") + std::string(Err ? Err : "");
  g_free(Out);
  g_free(Err);
  if (!Ran) {
    R.Skipped = true;
    R.Why = std::string("could not start dbus-run-session: ") + (Error ? Error->message : "unknown");
    g_clear_error(&Error);
    return R;
  }
  if (R.Output.find("VESK-BUS-UP") == std::string::npos) {
    R.Skipped = true;
    R.Why = "dbus-run-session could not start a session bus:\n" + R.Output;
    return R;
  }
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 77 && R.Output.find("VESK-SKIP: ") != std::string::npos) {
    R.Skipped = true;
    R.Why = "no Secret Service could be started here:\n" + R.Output;
    return R;
  }
  R.Passed = WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && R.Output.find("[  PASSED  ]") != std::string::npos &&
             R.Output.find("[  FAILED  ]") == std::string::npos;
  return R;
}

} // namespace vesk::test
