// The download stage's plain decisions: a free temporary name, the exclusively created download
// file, and what the end of a request means for the chain.
#pragma once

#include "net/HttpErrors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vesk {

// The largest feed body a download takes: a feed that grows past it is aborted at once.
constexpr int64_t MaxFeedSize = int64_t{256} * 1024 * 1024;

// Folder (with its trailing "/") + RandomText(8) + ".dat", drawn again until no file of that name exists;
// ProcessMessages runs between tries (it may be empty). Nothing is created.
std::string NewTempFileName(const std::string &Folder, const std::function<void()> &ProcessMessages);

// The download file: created exclusively (never replacing or following an existing name),
// mode 0600, closed on destruction.
class TTempFile {
public:
  TTempFile() = default;
  ~TTempFile();
  TTempFile(const TTempFile &) = delete;
  TTempFile &operator=(const TTempFile &) = delete;

  // Creates FileName; false (with nothing opened) when it exists, is a link, or can't be made.
  bool Create(const std::string &FileName);
  // Writes all of Data; false on any failure.
  bool Write(const char *Data, size_t Len);
  // Closes the file; false when the close reported an error (the data may be lost).
  bool Close();
  bool IsOpen() const { return FFd >= 0; }
  // The name this object last created (kept after Close); empty when its last Create failed.
  const std::string &CreatedName() const { return FCreatedName; }

private:
  int FFd = -1;
  std::string FCreatedName;
};

// The download file the chain may read, keep or delete: Name when File created it, else empty. A
// file someone else made under the chosen name meanwhile is never read as the feed nor deleted.
std::string OwnDownloadFile(const TTempFile &File, const std::string &Name);

// What the chain does when a request ends.
struct TDownloadOutcome {
  bool Good = false;           // post WM_FEEDLOAD (the file is kept for it)
  std::string Message;         // information box text; empty: no box
  bool RestoreControls = true; // enable DownloadBt, progress 0, ItemsLabel empty
  bool DeleteFile = false;     // delete FTempFileName when it exists
};

// StatusCode: the final status when ErrCode is 0; FileSize: FileSizeOf(FTempFileName), -1 when absent.
TDownloadOutcome DownloadOutcome(int StatusCode, uint16_t ErrCode, int64_t FileSize);

} // namespace vesk
