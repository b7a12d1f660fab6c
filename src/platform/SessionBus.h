// The hand-over between copies of the reader on the user's session bus. The running copy owns the
// name org.vesk.RssReader and serves the object /org/vesk/RssReader (interface org.vesk.RssReader:
// AddLinks(as links), ImportOpml(s file)); a second start calls it and ends.
//
// Order: a call is answered at once, and its handler runs afterwards from an idle callback on the
// main loop, so a message box the handler shows never holds up the caller.
#pragma once

#include <gio/gio.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

constexpr const char *SBusName = "org.vesk.RssReader";
constexpr const char *SBusObjectPath = "/org/vesk/RssReader";
constexpr const char *SBusInterface = "org.vesk.RssReader";

class TBusService {
public:
  TBusService() = default;
  ~TBusService(); // drops the name and the object; handlers not yet run are dropped
  TBusService(const TBusService &) = delete;
  TBusService &operator=(const TBusService &) = delete;

  // Handlers of the two methods. ImportOpml's file is always an absolute path.
  std::function<void(const std::vector<std::string> &Links)> OnAddLinks;
  std::function<void(const std::string &File)> OnImportOpml;

  // Connects to the session bus, serves the object and takes the name. False with Error when
  // there is no session bus or another process holds the name.
  bool Start(std::string &Error);
  bool Started() const { return FConnection != nullptr; }

private:
  static void MethodCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *Method,
                         GVariant *Parameters, GDBusMethodInvocation *Invocation, gpointer Self);
  static gboolean RunPending(gpointer Self);
  void Post(std::function<void()> Job);

  GDBusConnection *FConnection = nullptr; // Owning reference
  guint FRegistration = 0;
  guint FIdle = 0;
  bool FRunning = false; // a handler is running (perhaps inside a message box's loop)
  std::deque<std::function<void()>> FPending;
};

enum class THandOver {
  Done,     // the running copy took the call
  NoBus,    // no session bus to reach it
  NoAnswer, // nobody owns the name (within the wait) or the call failed
};

// Calls the running copy. While nobody owns the name (a copy that holds the lock but is still
// starting), asks again for up to WaitMilliseconds. Error says what went wrong.
THandOver HandOverLinks(const std::vector<std::string> &Links, std::string &Error, int WaitMilliseconds = 10000);
THandOver HandOverOpmlImport(const std::string &File, std::string &Error, int WaitMilliseconds = 10000);

} // namespace vesk
