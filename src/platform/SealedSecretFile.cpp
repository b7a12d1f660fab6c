#include "platform/SealedSecretFile.h"

#include "platform/PasswordSeal.h"
#include "support/DataFolder.h"

#include <glib.h>

#include <cerrno>

#include <unistd.h>

namespace vesk {

namespace {
// A sealed password is a few hundred bytes; anything longer is no file of ours.
constexpr gsize MaxSecretFile = 64 * 1024;
} // namespace

std::string TSealedSecretFile::Read() const {
  gchar *Raw = nullptr;
  gsize Len = 0;
  GError *Error = nullptr;
  if (FFileName.empty() || !g_file_get_contents(FFileName.c_str(), &Raw, &Len, &Error)) {
    g_clear_error(&Error); // no file: no secret kept
    return {};
  }
  std::string Text(Raw, Len);
  g_free(Raw);
  if (Len > MaxSecretFile)
    return {};
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
    Text.pop_back();
  // Only a value we sealed is a secret here: a file holding anything else opens to nothing.
  if (!HasSealedForm(Text))
    return {};
  return FSeal.Unseal(Text);
}

bool TSealedSecretFile::Write(const std::string &Clear) {
  if (Clear.empty())
    return Remove();
  if (FFileName.empty())
    return false;
  std::string Sealed;
  if (!FSeal.Seal(Clear, Sealed) || Sealed.empty())
    return false;
  const size_t Slash = FFileName.rfind('/');
  if (Slash != std::string::npos && Slash > 0 && g_mkdir_with_parents(FFileName.substr(0, Slash).c_str(), 0700) != 0)
    return false;
  Sealed += '\n';
  GError *Error = nullptr;
  const bool Ok = g_file_set_contents_full(FFileName.c_str(), Sealed.data(), static_cast<gssize>(Sealed.size()),
                                           G_FILE_SET_CONTENTS_CONSISTENT, 0600, &Error);
  g_clear_error(&Error); // the caller says the password was not kept
  return Ok;
}

bool TSealedSecretFile::Remove() {
  if (FFileName.empty())
    return true;
  return ::unlink(FFileName.c_str()) == 0 || errno == ENOENT;
}

std::string SyncSecretFileName() {
  std::string Folder = GetDataFolderIn(g_get_user_data_dir());
  return Folder.empty() ? std::string() : Folder + "sync.secret";
}

} // namespace vesk
