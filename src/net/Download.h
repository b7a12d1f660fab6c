// The download stage's plain decisions: a free temporary name, the exclusively created download
// file, and what the end of a request means for the chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vesk {

// Error numbers reported at the end of a request (0: the request completed with a status).
// The first five are the network layer's usual numbers; the rest are ours.
namespace HttpErr {
constexpr uint16_t NetUnreachable = 10051; // network or host unreachable
constexpr uint16_t TimedOut = 10060;       // connection attempt or transfer timed out
constexpr uint16_t ConnRefused = 10061;    // connection refused
constexpr uint16_t HostNotFound = 11001;   // host name not found
constexpr uint16_t NoAddress = 11004;      // host name known but without an address
constexpr uint16_t Certificate = 20001;    // the server's TLS certificate was not trusted
constexpr uint16_t Tls = 20002;            // any other TLS failure (handshake, protocol)
constexpr uint16_t ConnLost = 20003;       // connection closed before the body was complete
constexpr uint16_t BadResponse = 20004;    // the server's answer could not be understood
constexpr uint16_t Aborted = 20005;        // the request was aborted by the program
constexpr uint16_t Proxy = 20006;          // the proxy could not be used (other than by status)
constexpr uint16_t WriteFailed = 20007;    // the receive sink refused the body (disk full, ...)
constexpr uint16_t NameLookup = 20008;     // name lookup failed for another reason (temporary)
constexpr uint16_t TooLarge = 20009;       // the body grew past MaxFeedSize (announced or received)
constexpr uint16_t Other = 20099;          // any other failure
} // namespace HttpErr

// The largest feed body a download takes: a feed that grows past it is aborted at once.
constexpr int64_t MaxFeedSize = int64_t{256} * 1024 * 1024;

// The message shown for a certificate error: clearer than its bare number.
extern const char *const SCertificateError;

// TempFolder + RandomText(8) + ".dat", drawn again until no file of that name exists;
// ProcessMessages runs between tries (it may be empty). Nothing is created.
std::string NewTempFileName(const std::function<void()> &ProcessMessages);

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

private:
  int FFd = -1;
};

// What the chain does when a request ends.
struct TDownloadOutcome {
  bool Good = false;          // post WM_FEEDLOAD (the file is kept for it)
  std::string Message;        // information box text; empty: no box
  bool RestoreControls = true; // enable DownloadBt, progress 0, ItemsLabel empty
  bool DeleteFile = false;    // delete FTempFileName when it exists
};

// StatusCode: the final status when ErrCode is 0; FileSize: FileSizeOf(FTempFileName), -1 when absent.
TDownloadOutcome DownloadOutcome(int StatusCode, uint16_t ErrCode, int64_t FileSize);

} // namespace vesk
