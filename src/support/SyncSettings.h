// The sync account's keys in the settings file: [Sync] Server and [Sync] User. No section (or an
// empty server or user) means no account. The password never comes here: it is sealed apart
// (platform/SealedSecretFile).
#pragma once

#include <string>

namespace vesk {

class TIniText;
class TIniBatch;

struct TSyncLogin {
  std::string Server;
  std::string User;
  bool Set() const { return !Server.empty() && !User.empty(); }
};

TSyncLogin ReadSyncSettings(const TIniText &Ini);
// Writes both keys for a set account; an account that is not set removes the section, so a
// reader without one keeps a file without it. The caller commits the batch.
void WriteSyncSettings(TIniBatch &Batch, const TSyncLogin &Login);

} // namespace vesk
