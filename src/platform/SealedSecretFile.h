// A secret of the reader's own (the sync account's password) sealed with the same per-user key as
// the proxy password (IPasswordSeal: the key in the keyring) and kept in a 0600 file of its own in
// the user's data folder, so the settings file never holds it in any form. Nothing here logs it.
#pragma once

#include <string>

namespace vesk {

class IPasswordSeal;

class TSealedSecretFile {
public:
  // Seal must outlive this object.
  TSealedSecretFile(IPasswordSeal &Seal, std::string FileName) : FSeal(Seal), FFileName(std::move(FileName)) {}

  // The secret; empty when none is kept or it doesn't open (no key store answers, another key).
  std::string Read() const;
  // Keeps Clear sealed, replacing the file atomically; an empty secret removes the file. False
  // when no key could be had or the file can't be written (nothing is then written in clear).
  bool Write(const std::string &Clear);
  // Removes the file; true when it is gone (or never was).
  bool Remove();
  const std::string &FileName() const { return FFileName; }

private:
  IPasswordSeal &FSeal;
  std::string FFileName;
};

// The sync password's file: "sync.secret" beside the seal's key file (SealKeyFileName()).
std::string SyncSecretFileName();

} // namespace vesk
