// The error numbers a finished HTTP request reports (0: the request completed with a status),
// shared by the HTTP client that raises them and the download stage that decides on them.
#pragma once

#include <cstddef>
#include <cstdint>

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
constexpr uint16_t NameLookup = 20008;     // name lookup failed for another reason (the resolver's own)
constexpr uint16_t TooLarge = 20009;       // the body grew past MaxFeedSize (announced or received)
constexpr uint16_t Other = 20099;          // any other failure
} // namespace HttpErr

// Our numbers (20001 to 20099) each have a sentence of their own for the download's box; the
// network layer's numbers keep the texts the download stage gives them.
constexpr uint16_t FirstOwnError = 20001;
constexpr uint16_t LastOwnError = 20099;

struct THttpErrText {
  uint16_t Number;
  const char *Text;
};

// The sentences, one per number of ours that a request can end with (HttpErrorTexts.cpp).
extern const THttpErrText OwnErrorTexts[];
extern const size_t OwnErrorTextCount;

// The box text of one of our numbers; a number of ours without an entry of its own takes the
// sentence of HttpErr::Other. Null for any number outside FirstOwnError..LastOwnError.
const char *OwnErrorText(uint16_t ErrCode);

} // namespace vesk
