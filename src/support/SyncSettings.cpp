#include "support/SyncSettings.h"

#include "support/IniFile.h"

namespace vesk {

namespace {
const char *const SSync = "Sync";

// Blanks around what was typed are no part of an address or a user name.
std::string Trimmed(const std::string &Text) {
  const auto First = Text.find_first_not_of(" \t");
  if (First == std::string::npos)
    return {};
  return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}
} // namespace

TSyncLogin ReadSyncSettings(const TIniText &Ini) {
  TSyncLogin Login;
  Login.Server = Trimmed(Ini.ReadString(SSync, "Server", ""));
  Login.User = Trimmed(Ini.ReadString(SSync, "User", ""));
  return Login;
}

void WriteSyncSettings(TIniBatch &Batch, const TSyncLogin &Login) {
  TSyncLogin Clean{Trimmed(Login.Server), Trimmed(Login.User)};
  if (!Clean.Set()) {
    Batch.EraseSection(SSync);
    return;
  }
  Batch.WriteString(SSync, "Server", Clean.Server);
  Batch.WriteString(SSync, "User", Clean.User);
}

} // namespace vesk
