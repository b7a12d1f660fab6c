#include "app/Settings.h"

#include "support/IniFile.h"
#include "platform/PasswordSeal.h"
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"
#include "support/SystemProxy.h"

namespace vesk {

const char *const SettingsVersion = "021000";

std::string VersionSectionName() { return UnscrambleText(SDataFolder2); }

void SetSettingsStartValues(TProxy &Proxy, TPopups &Popups) {
  Proxy = TProxy();
  Proxy.Autodetect = true;
  Proxy.Enabled = false;
  Proxy.Authenticate = false;
  Popups = TPopups();
  Popups.SiteLink = UnscrambleText(SSiteLink);
  Popups.MailLink = UnscrambleText(SMailLink);
  Popups.ProductsLink = UnscrambleText(SProductsLink);
}

TSettings::TSettings(std::string SettingsPath, TProxy &Proxy, TPopups &Popups, TFeedList &Feeds,
                     IPasswordSeal &Seal, ISystemProxySource &ProxySource, THost Host)
    : FSettingsPath(std::move(SettingsPath)), FProxy(Proxy), FPopups(Popups), FFeeds(Feeds), FSeal(Seal),
      FProxySource(ProxySource), FHost(std::move(Host)) {}

std::string TSettings::LoadSettings() {
  TIniText Ini = TIniFile(FSettingsPath).Load();
  std::string Version = Ini.ReadString(VersionSectionName(), "Version", "");
  FMainX = Ini.ReadInteger("Positions", "MainX", 100);
  FMainY = Ini.ReadInteger("Positions", "MainY", 100);
  FProxy.Autodetect = Ini.ReadBool("Proxy", "Autodetect", true);
  if (FProxy.Autodetect) {
    std::string Host, Port;
    if (DetectSystemProxy(FProxySource, "http", Host, Port) && !Host.empty() && !Port.empty()) {
      FProxy.Enabled = true;
      FProxy.Address = Host;
      FProxy.Port = Port;
      FProxy.Authenticate = false;
    }
  } else {
    FProxy.Enabled = Ini.ReadBool("Proxy", "Enabled", false);
    FProxy.Address = Ini.ReadString("Proxy", "Address", "");
    FProxy.Port = Ini.ReadString("Proxy", "Port", "");
    FProxy.Authenticate = Ini.ReadBool("Proxy", "Authenticate", false);
    FProxy.Username = Ini.ReadString("Proxy", "Username", "");
    FProxy.Password = FSeal.Unseal(Ini.ReadString("Proxy", "Password", ""));
  }
  FPopups.DateShown = Ini.ReadString("Popups", "DateShown", "");
  return Version;
}

void TSettings::WriteSettings(TIniBatch &Batch) {
  int Left = 0, Top = 0;
  if (FHost.GetWindowPosition)
    FHost.GetWindowPosition(Left, Top);
  std::string Sealed;
  if (!FSeal.Seal(FProxy.Password, Sealed))
    TIniFile(FSettingsPath).WriteError(); // never in clear
  Batch.WriteString(VersionSectionName(), "Version", SettingsVersion);
  Batch.WriteInteger("Positions", "MainX", Left);
  Batch.WriteInteger("Positions", "MainY", Top);
  Batch.WriteBool("Proxy", "Autodetect", FProxy.Autodetect);
  Batch.WriteBool("Proxy", "Enabled", FProxy.Enabled);
  Batch.WriteString("Proxy", "Address", FProxy.Address);
  Batch.WriteString("Proxy", "Port", FProxy.Port);
  Batch.WriteBool("Proxy", "Authenticate", FProxy.Authenticate);
  Batch.WriteString("Proxy", "Username", FProxy.Username);
  Batch.WriteString("Proxy", "Password", Sealed);
  Batch.WriteString("Popups", "DateShown", FPopups.DateShown);
}

void TSettings::SaveSettings() {
  TIniFile File(FSettingsPath);
  TIniBatch Batch(File);
  WriteSettings(Batch);
  Batch.Commit();
}

void TSettings::RewriteFile() {
  TIniFile File(FSettingsPath);
  TIniBatch Batch(File, TIniText());
  WriteSettings(Batch);
  WriteFeedSections(Batch, FFeeds);
  Batch.Commit();
}

void TSettings::StartSequence() {
  std::string Version = LoadSettings();
  LoadFeedList(FFeeds, FSettingsPath);
  if (Version.empty())
    AddDefaultFeeds(FFeeds, FSettingsPath);
  if (Version != SettingsVersion)
    RewriteFile(); // the current layout only: nothing this program does not write survives
  if (FHost.MoveWindow)
    FHost.MoveWindow(FMainX, FMainY);
  if (FHost.FillSiteList)
    FHost.FillSiteList();
  if (Version.empty() && FHost.ShowAboutPage)
    FHost.ShowAboutPage();
}

} // namespace vesk
