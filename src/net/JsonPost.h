// The carrier of a JSON API's requests: one POST of a JSON body to the server's single address,
// answered with the HTTP status and body, or a fault when no complete answer came. The sync
// client speaks through it, so its protocol runs over a fake in tests and over libsoup in the
// program (src/platform/JsonPostSoup.h).
#pragma once

#include <string>
#include <utility>

namespace vesk {

enum class TJsonPostFault {
  None,        // an answer came: see Status and Body
  TimedOut,    // the server stayed silent too long
  Unreachable, // no connection (name, refused, reset, bad address)
  Certificate, // the TLS certificate was not accepted
  Relocated,   // the server answered with a relocation, which is never followed
  TooLarge,    // the body grew past the carrier's limit
};

struct TJsonPostAnswer {
  TJsonPostAnswer(TJsonPostFault F = TJsonPostFault::None, int S = 0, std::string B = {}, std::string R = {})
      : Fault(F), Status(S), Body(std::move(B)), RetryAfter(std::move(R)) {}
  TJsonPostFault Fault = TJsonPostFault::None;
  int Status = 0; // HTTP status when Fault is None
  std::string Body;
  std::string RetryAfter; // the answer's Retry-After header as sent (a busy server's 429 or 503)
};

class TJsonPost {
public:
  virtual ~TJsonPost() = default;
  // Sends Body and waits for the whole answer. Never throws.
  virtual TJsonPostAnswer Post(const std::string &Body) = 0;
};

} // namespace vesk
