// The desktop notification of a refresh round, through GNotification: the program registers a
// GApplication (not unique: the single-copy lock and the hand-over stay as they are) on the
// session bus, and GIO picks the desktop's service (the portal, GTK's, or the freedesktop.org
// one). Every notification has the same id, so a new one replaces the last; a click on it runs
// OnActivate on the main loop.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace vesk {

constexpr const char *SNotifierAppId = "org.vesk.RssReader";
constexpr const char *SRefreshNotificationId = "refresh";

// What the window needs of notifications; tests answer it.
class INotifier {
public:
  virtual ~INotifier() = default;
  virtual void Send(const std::string &Title, const std::string &Body) = 0;
  virtual void Withdraw() = 0;
};

class TDesktopNotifier : public INotifier {
public:
  TDesktopNotifier() = default;
  ~TDesktopNotifier() override;
  TDesktopNotifier(const TDesktopNotifier &) = delete;
  TDesktopNotifier &operator=(const TDesktopNotifier &) = delete;

  // Registers on the session bus; false with Error when there is none (Send then does nothing).
  bool Start(std::string &Error);
  bool Started() const { return FApp != nullptr; }
  std::function<void()> OnActivate; // the notification was clicked

  void Send(const std::string &Title, const std::string &Body) override;
  void Withdraw() override;

private:
  GApplication *FApp = nullptr; // Owning reference
  bool FShown = false;
};

} // namespace vesk
