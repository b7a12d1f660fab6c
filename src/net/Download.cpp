/*
 * Covers a download from picking a temporary name to judging its end. NewTempFileName only
 * proposes a name; TTempFile::Create claims it, and OwnDownloadFile later compares against the
 * name Create recorded. DownloadOutcome then turns status, error code and file size into a message
 * and the choice to keep or delete the file.
 */
#include "net/Download.h"

#include "support/Support.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

const char *const SCertificateError = "Error, the server's security certificate is not trusted.";

std::string NewTempFileName(const std::string &Folder, const std::function<void()> &ProcessMessages) {
  std::string Name;
  struct stat St;
  // Free means free at this moment only, so Create can still fail on the name. Any lstat error
  // ends the loop, a missing folder too.
  do {
    Name = Folder + RandomText(8) + ".dat";
    if (ProcessMessages)
      ProcessMessages();
    // lstat: a dangling link of that name counts as taken too.
  } while (lstat(Name.c_str(), &St) == 0);
  return Name;
}

TTempFile::~TTempFile() { Close(); }

bool TTempFile::Create(const std::string &FileName) {
  Close();
  // The temporary folder is shared: never reuse or follow what someone else put there.
  FFd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  FCreatedName = FFd >= 0 ? FileName : std::string();
  return FFd >= 0;
}

bool TTempFile::Write(const char *Data, size_t Len) { return FFd >= 0 && WriteAll(FFd, Data, Len); }

bool TTempFile::Close() {
  if (FFd < 0)
    return true;
  int R = ::close(FFd);
  // Reset even when close fails: on Linux the descriptor is released all the same, and closing the
  // number again could hit a file opened since.
  FFd = -1;
  return R == 0;
}

std::string OwnDownloadFile(const TTempFile &File, const std::string &Name) {
  return !Name.empty() && File.CreatedName() == Name ? Name : std::string();
}

// An error code outranks the status. For status 200 without one, 512 bytes are good and kept, 0
// bytes give the download error, and -1 (no file) is neither good nor given a message.
TDownloadOutcome DownloadOutcome(int StatusCode, uint16_t ErrCode, int64_t FileSize) {
  TDownloadOutcome O;
  if (ErrCode == 0) {
    if (StatusCode >= 200 && StatusCode <= 299) {
      if (FileSize > 0)
        O.Good = true;
      else if (FileSize == 0)
        O.Message = "Error downloading file.";
    } else if (StatusCode >= 300 && StatusCode <= 399) {
      // A relocation not followed (no Location, or too many): say so and free the controls.
      O.Message = "Error, cannot download (code " + std::to_string(StatusCode) + ")";
    } else if (StatusCode == 404) {
      O.Message = "Error: Page not found.";
    } else if (StatusCode >= 400) {
      O.Message = "Error, cannot download (code " + std::to_string(StatusCode) + ")";
    }
  } else {
    switch (ErrCode) {
    case HttpErr::NetUnreachable:
    case HttpErr::TimedOut:
    case HttpErr::ConnRefused: O.Message = "Service unavailable."; break;
    case HttpErr::HostNotFound:
    case HttpErr::NoAddress: O.Message = "Connection failed."; break;
    case HttpErr::Certificate: O.Message = SCertificateError; break;
    case HttpErr::TooLarge: O.Message = "Error, the feed is larger than 256 MB."; break;
    default: O.Message = "Error code " + std::to_string(ErrCode);
    }
  }
  // Just a good download survives, as the next stage reads it.
  O.DeleteFile = !O.Good;
  return O;
}

} // namespace vesk
