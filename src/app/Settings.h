// The settings kept between runs: window position, proxy, Popups' DateShown and the format
// version, read when the main window is shown and written when it closes. Plain logic over plain
// state; the window supplies its position and the steps that touch controls through THost.
#pragma once

#include "app/FeedList.h"
#include "support/SettingsRecords.h"
#include "support/WindowPlace.h"

#include <functional>
#include <string>

namespace vesk {

class IPasswordSeal;
class ISystemProxySource;
class TIniBatch;

// Shown when the proxy password can't be sealed (everything else is saved all the same).
extern const char *const SPasswordNotKept;

// The settings format version this program writes.
extern const char *const SettingsVersion; // "021000"

// The name of the section holding Version (the second data folder name, unscrambled).
std::string VersionSectionName();

// Start values of Proxy and Popups, set when the main window is created.
void SetSettingsStartValues(TProxy &Proxy, TPopups &Popups);

class TSettings {
public:
  // What the main window does for the settings.
  struct THost {
    std::function<void(int &Left, int &Top)> GetWindowPosition; // the window's left and top edge now
    // The content window's place to keep; unset: the place read from the file, as it was read.
    std::function<TKeptPlace()> GetContentPlace;
    std::function<void(int Left, int Top)> MoveWindow;
    std::function<void()> FillSiteList;
    std::function<void()> ShowAboutPage;                      // as a click on AboutBt
    std::function<void(const std::string &Text)> ReportError; // the error box
  };

  // All references must outlive this object.
  TSettings(std::string SettingsPath, TProxy &Proxy, TPopups &Popups, TFeedList &Feeds, IPasswordSeal &Seal,
            ISystemProxySource &ProxySource, THost Host);

  // Reads MainX/MainY (kept here), the proxy (from the system when Autodetect) and DateShown;
  // returns the stored Version ("" when absent).
  std::string LoadSettings();
  std::string LoadSettings(const TIniText &Ini);
  // Writes every key, version first, in one atomic write; EFileError when it can't (the file then
  // stays as it was). A password that can't be sealed is never written in clear: the rest is saved,
  // the key left empty, and SPasswordNotKept goes to the host's ReportError.
  void SaveSettings();
  // The show handler's sequence: load settings and feeds, first-run defaults, rewrite of a file of
  // another version, window placement, site list, about page on a first run.
  void StartSequence();
  // Replaces the file with one holding only the settings and the feed list, in one atomic write
  // (the file is never missing in between; on failure it stays as it was).
  void RewriteFile();

  int MainX() const { return FMainX; }
  int MainY() const { return FMainY; }
  // ContentX, ContentY, ContentW, ContentH as read; a missing key, or one that is no integer, stays empty.
  const TKeptPlace &ContentPlace() const { return FContentPlace; }
  const std::string &SettingsPath() const { return FSettingsPath; }
  // The file's text as the start sequence left it (read once; what it wrote, when it rewrote it).
  const TIniText &Text() const { return FText; }

private:
  std::string FSettingsPath;
  TProxy &FProxy;
  TPopups &FPopups;
  TFeedList &FFeeds;
  IPasswordSeal &FSeal;
  ISystemProxySource &FProxySource;
  THost FHost;
  int FMainX = 100;
  int FMainY = 100;
  TKeptPlace FContentPlace;
  TIniText FText;

  // False when the password could not be sealed (and was left out).
  bool WriteSettings(TIniBatch &Batch);
  void ReportPasswordNotKept();
};

} // namespace vesk
