/*
 * Moves the reader's settings between the settings file and the proxy, popup and feed objects.
 * StartSequence is the start-up path: it loads the text once, reads settings and feeds from it,
 * rewrites the file when its version differs, then calls the host's window callbacks. SaveSettings
 * and RewriteFile share WriteSettings; the first batches over the file, the second starts from an
 * empty text. Both commit before they report a password that could not be sealed.
 */
#include "app/Settings.h"

#include "support/IniFile.h"
#include "platform/PasswordSeal.h"
#include "support/BuiltinTexts.h"
#include "support/ReaderSettings.h"
#include "support/Scrambler.h"
#include "support/SyncSettings.h"
#include "support/SystemProxy.h"

namespace vesk {

// Compared for equality only. Changing it makes StartSequence rewrite every file that carries
// another value.
const char *const SettingsVersion = "021000";
const char *const SPasswordNotKept = "Unable to keep the proxy password: no key store answers.";

std::string VersionSectionName() { return UnscrambleText(SDataFolder2); }

namespace {

// The content window's place under [Positions], beside MainX and MainY.
struct TPlaceKey {
  const char *Name;
  std::optional<int> TKeptPlace::*Value;
};
// Reading and writing both walk this table, so a new key needs one entry here and cannot be
// handled on one side only.
const TPlaceKey ContentPlaceKeys[] = {{"ContentX", &TKeptPlace::X},
                                      {"ContentY", &TKeptPlace::Y},
                                      {"ContentW", &TKeptPlace::W},
                                      {"ContentH", &TKeptPlace::H}};

// Each value stands alone: with ContentX=40 and ContentY=abc, X becomes 40 and Y stays unset.
TKeptPlace ReadContentPlace(const TIniText &Ini) {
  TKeptPlace Place;
  for (const TPlaceKey &Key : ContentPlaceKeys) {
    std::string Text;
    int Value = 0;
    if (Ini.Find("Positions", Key.Name, Text) && TIniFile::ParseInteger(Text, Value))
      Place.*Key.Value = Value;
  }
  return Place;
}

// An unset value writes no key, rather than a 0 that would read back as a real position.
void WriteContentPlace(TIniBatch &Batch, const TKeptPlace &Place) {
  for (const TPlaceKey &Key : ContentPlaceKeys)
    if (const std::optional<int> &Value = Place.*Key.Value)
      Batch.WriteInteger("Positions", Key.Name, *Value);
}

} // namespace

// Both structures are replaced by fresh ones first, so fields not named here are reset as well.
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

TSettings::TSettings(std::string SettingsPath, TProxy &Proxy, TPopups &Popups, TFeedList &Feeds, IPasswordSeal &Seal,
                     ISystemProxySource &ProxySource, THost Host)
    : FSettingsPath(std::move(SettingsPath)), FProxy(Proxy), FPopups(Popups), FFeeds(Feeds), FSeal(Seal),
      FProxySource(ProxySource), FHost(std::move(Host)) {}

std::string TSettings::LoadSettings() { return LoadSettings(TIniFile(FSettingsPath).Load()); }

// Returns the version found in the text, empty when there is none; StartSequence decides by it
// what else to do.
std::string TSettings::LoadSettings(const TIniText &Ini) {
  std::string Version = Ini.ReadString(VersionSectionName(), "Version", "");
  FMainX = Ini.ReadInteger("Positions", "MainX", 100);
  FMainY = Ini.ReadInteger("Positions", "MainY", 100);
  FContentPlace = ReadContentPlace(Ini);
  FProxy.Autodetect = Ini.ReadBool("Proxy", "Autodetect", true);
  if (FProxy.Autodetect) {
    std::string Host, Port;
    // Host and port must both be found. Otherwise the remaining proxy fields keep the values they
    // had before the call.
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
    const std::string Stored = Ini.ReadString("Proxy", "Password", "");
    FProxy.Password = FSeal.Unseal(Stored);
    // A sealed value goes back as it was stored, opened or not: sealing it again while the key store
    // answers differently (locked, away, another key) would lose the password for good.
    FProxy.SealedPassword = HasSealedForm(Stored) ? Stored : std::string();
  }
  FPopups.DateShown = Ini.ReadString("Popups", "DateShown", "");
  return Version;
}

// Returns false when the password could not be sealed; all other values are still put into the
// batch.
bool TSettings::WriteSettings(TIniBatch &Batch) {
  int Left = 0, Top = 0;
  if (FHost.GetWindowPosition)
    FHost.GetWindowPosition(Left, Top);
  // A sealed value already at hand is written again unchanged. Code that sets a new Password must
  // therefore clear SealedPassword, or the old one goes back to the file.
  std::string Sealed = FProxy.SealedPassword;
  bool PasswordKept = true;
  if (Sealed.empty()) {
    // A failed seal writes an empty password. A successful one with a result is remembered, so
    // later saves reuse it instead of sealing again.
    PasswordKept = FSeal.Seal(FProxy.Password, Sealed);
    if (!PasswordKept)
      Sealed.clear(); // never in clear
    else if (!Sealed.empty())
      FProxy.SealedPassword = Sealed;
  }
  Batch.WriteString(VersionSectionName(), "Version", SettingsVersion);
  Batch.WriteInteger("Positions", "MainX", Left);
  Batch.WriteInteger("Positions", "MainY", Top);
  // Without a window to ask, the place read at load is written back, so it is not lost.
  WriteContentPlace(Batch, FHost.GetContentPlace ? FHost.GetContentPlace() : FContentPlace);
  Batch.WriteBool("Proxy", "Autodetect", FProxy.Autodetect);
  Batch.WriteBool("Proxy", "Enabled", FProxy.Enabled);
  Batch.WriteString("Proxy", "Address", FProxy.Address);
  Batch.WriteString("Proxy", "Port", FProxy.Port);
  Batch.WriteBool("Proxy", "Authenticate", FProxy.Authenticate);
  Batch.WriteString("Proxy", "Username", FProxy.Username);
  Batch.WriteString("Proxy", "Password", Sealed);
  Batch.WriteString("Popups", "DateShown", FPopups.DateShown);
  return PasswordKept;
}

void TSettings::ReportPasswordNotKept() {
  if (FHost.ReportError)
    FHost.ReportError(SPasswordNotKept);
}

void TSettings::SaveSettings() {
  TIniFile File(FSettingsPath);
  TIniBatch Batch(File);
  const bool PasswordKept = WriteSettings(Batch);
  Batch.Commit();
  if (!PasswordKept)
    ReportPasswordNotKept();
}

// FText must already hold the loaded file: the preferences and sync account are copied from it,
// and whatever it lacks is not carried over.
void TSettings::RewriteFile() {
  TIniFile File(FSettingsPath);
  TIniBatch Batch(File, TIniText());
  const bool PasswordKept = WriteSettings(Batch);
  WriteFeedSections(Batch, FFeeds);
  // The reader's own preferences are ours too: a rewrite keeps them.
  if (HasReaderSettings(FText))
    WriteReaderSettings(Batch, ReadReaderSettings(FText));
  // So is the sync account (none: no section).
  WriteSyncSettings(Batch, ReadSyncSettings(FText));
  Batch.Commit();
  // From here on FText matches what was written, so another rewrite carries over the same
  // preferences.
  FText = Batch.Text();
  if (!PasswordKept)
    ReportPasswordNotKept();
}

void TSettings::StartSequence() {
  // One read of the file serves the settings, the feed list and the caller's own keys.
  FText = TIniFile(FSettingsPath).Load();
  // Version keeps the file's value from before any rewrite. An empty one marks a file without a
  // version: default feeds are added, the rewrite below stores them because empty differs from
  // SettingsVersion, and the about page is shown last.
  std::string Version = LoadSettings(FText);
  LoadFeedList(FFeeds, FText);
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
