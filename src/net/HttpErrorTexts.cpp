/*
 * Maps the program's own error numbers to the sentences shown for them, through one table that
 * OwnErrorText searches from the top.
 */
#include "net/HttpErrors.h"

namespace vesk {

const THttpErrText OwnErrorTexts[] = {
    {HttpErr::Certificate, "Error, the server's certificate is not trusted."},
    {HttpErr::Tls, "Error, the secure connection failed."},
    {HttpErr::ConnLost, "Error, the connection closed before the feed was complete."},
    {HttpErr::BadResponse, "Error, the server's answer could not be understood."},
    {HttpErr::Aborted, "Error, the download was stopped."},
    {HttpErr::Proxy, "Error, the proxy could not be used."},
    {HttpErr::WriteFailed, "Error, the feed could not be written to disk."},
    {HttpErr::NameLookup, "Error, the server's name could not be looked up."},
    {HttpErr::TooLarge, "Error, the feed is larger than 256 MB."},
    {HttpErr::Other, "Error, the download failed."},
};
// Counted here because the header's extern declaration doesn't tell the array's length.
const size_t OwnErrorTextCount = sizeof(OwnErrorTexts) / sizeof(OwnErrorTexts[0]);

const char *OwnErrorText(uint16_t ErrCode) {
  if (ErrCode < FirstOwnError || ErrCode > LastOwnError)
    return nullptr;
  // Filled when the search passes HttpErr::Other, so 20050, in range but without an entry, gets
  // that sentence after the whole table is read.
  const char *Fallback = nullptr;
  for (const THttpErrText &Entry : OwnErrorTexts) {
    if (Entry.Number == ErrCode)
      return Entry.Text;
    if (Entry.Number == HttpErr::Other)
      Fallback = Entry.Text;
  }
  return Fallback;
}

} // namespace vesk
