/*
 * Turns a source file into a complete copy or reports failure. CopyIntoFolder fills a uniquely
 * named temporary file and returns its path, which PutInPlace can then rename over the final name;
 * CopyToNewFile writes straight to a name that must still be free. Both run the same read and
 * write loop and unlink their own output when it fails.
 */
#include "support/KeptCopy.h"

#include "support/FileDescriptor.h"
#include "support/Support.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace vesk {

namespace {

// Copies everything readable from In to Out.
bool CopyAll(int In, int Out) {
  char Buf[64 * 1024];
  for (;;) {
    const ssize_t N = ::read(In, Buf, sizeof Buf);
    if (N == 0)
      return true;
    if (N < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (!WriteAll(Out, Buf, static_cast<size_t>(N)))
      return false;
  }
}

} // namespace

std::string KeptCopyName(const std::string &Address) {
  std::unique_ptr<gchar, decltype(&g_free)> Hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar *>(Address.data()), Address.size()),
      g_free);
  return std::string(Hex.get()) + ".xml";
}

std::string CopyIntoFolder(const std::string &From, const std::string &Folder) {
  TFileDescriptor In(::open(From.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (In.Get() < 0)
    return std::string();
  std::string Name = Folder;
  if (Name.empty() || Name.back() != '/')
    Name += '/';
  Name += ".pending-XXXXXX";
  // mkostemp makes the file 0600 and never reuses a name.
  TFileDescriptor Out(::mkostemp(&Name[0], O_CLOEXEC));
  if (Out.Get() < 0)
    return std::string();
  const bool Ok = CopyAll(In.Get(), Out.Get()) && ::fsync(Out.Get()) == 0;
  // Close comes first in the condition, so it runs even after a failed copy, and an error that
  // shows up only at closing still discards the file.
  if (!Out.Close() || !Ok) {
    ::unlink(Name.c_str());
    return std::string();
  }
  return Name;
}

bool PutInPlace(const std::string &Pending, const std::string &To) {
  if (::rename(Pending.c_str(), To.c_str()) == 0)
    return true;
  ::unlink(Pending.c_str());
  return false;
}

bool CopyToNewFile(const std::string &From, const std::string &To) {
  TFileDescriptor In(::open(From.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (In.Get() < 0)
    return false;
  TFileDescriptor Out(::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // When To already exists the open fails and this returns before any unlink, so the file that was
  // there stays.
  if (Out.Get() < 0)
    return false;
  const bool Ok = CopyAll(In.Get(), Out.Get());
  if (!Out.Close() || !Ok) {
    ::unlink(To.c_str());
    return false;
  }
  return true;
}

} // namespace vesk
