// The pre-check's entry: reads the downloaded file (mapped when it can be) and hands its text to
// the rebuild (RssRebuild.cpp); and the decoder of references in CDATA text.
#include "feedtext/RssCheck.h"

#include "feedtext/HtmlConvert.h"
#include "feedtext/RssRebuild.h"
#include "support/Errors.h"
#include "support/FileDescriptor.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

using rebuild::TView;

struct TMapping {
  void *Address;
  size_t Size;
  ~TMapping() { ::munmap(Address, Size); }
};

[[noreturn]] void RaiseFileError(const char *What, const std::string &FileName, int Error) {
  throw EFileError(std::string(What) + " \"" + FileName + "\". " + std::strerror(Error));
}

} // namespace

std::string DecodeCharRefs(const std::string &Text) {
  std::string Result = Text;
  detail::DecodeCharRefsInPlace(Result, std::string::npos);
  return Result;
}

int CheckRssFile(const std::string &FileName, TLineList &Dest) {
  struct stat Info;
  if (::stat(FileName.c_str(), &Info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || FileName.empty())
      return rcFileNotFound;
    RaiseFileError("Cannot open file", FileName, errno);
  }
  if (S_ISDIR(Info.st_mode))
    return rcFileNotFound;

  TFileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (File.Get() < 0)
    RaiseFileError("Cannot open file", FileName, errno);
  struct stat Opened;
  if (::fstat(File.Get(), &Opened) != 0)
    RaiseFileError("Cannot read file", FileName, errno);

  // A regular file is mapped rather than read: its pages are already in memory, where a fresh
  // buffer of the same size would cost more than the whole rebuild. The download file is private
  // to this user and complete before the check, so it does not shrink under the mapping.
  if (S_ISREG(Opened.st_mode) && Opened.st_size > 0) {
    const size_t Size = static_cast<size_t>(Opened.st_size);
    void *const Address = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, File.Get(), 0);
    if (Address != MAP_FAILED) {
      const TMapping Mapping{Address, Size};
      return rebuild::RebuildText(TView(static_cast<const char *>(Address), Size), Dest);
    }
  }

  std::string Text;
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = ::read(File.Get(), Buffer, sizeof Buffer);
    if (Got < 0) {
      if (errno == EINTR)
        continue;
      RaiseFileError("Cannot read file", FileName, errno);
    }
    if (Got == 0)
      break;
    Text.append(Buffer, static_cast<size_t>(Got));
  }
  return rebuild::RebuildText(Text, Dest);
}

namespace detail {

int RebuildRssText(const std::string &Text, TLineList &Dest) { return rebuild::RebuildText(Text, Dest); }

TLineList SplitTextLines(const std::string &Text) {
  TLineList Lines;
  rebuild::TTextSource Source(Text);
  for (TView L; Source.Next(L);)
    Lines.emplace_back(L);
  return Lines;
}

} // namespace detail

} // namespace vesk
