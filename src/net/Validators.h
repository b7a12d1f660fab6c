// Conditional requests: the validators a server gave for a feed (its ETag and Last-Modified, kept
// as the bytes it sent), which of them may be kept, how an answer changes them, and the request
// headers that send them back.
#pragma once

#include "net/HttpHeaders.h"

#include <string>

namespace vesk {

struct TValidators {
  std::string ETag;         // as sent, quotes and W/ included; empty: none
  std::string LastModified; // as sent; empty: none
  bool Empty() const { return ETag.empty() && LastModified.empty(); }
  bool operator==(const TValidators &O) const { return ETag == O.ETag && LastModified == O.LastModified; }
  bool operator!=(const TValidators &O) const { return !(*this == O); }
};

// The longest validator kept; anything longer is taken as garbage, not as a promise.
constexpr size_t MaxValidatorSize = 1024;

// A value fit to keep and send back: not empty, at most MaxValidatorSize bytes, no control
// character (bytes below 0x20, and 0x7F), so it can never break or add a request header.
bool AcceptableValidator(const std::string &Value);

// The validators after an answer. A 200 gives the whole pair (a missing or unacceptable value
// becomes none); a 304 replaces only what it carries and is acceptable. Any other status leaves
// Old as it is.
TValidators ValidatorsAfter(int StatusCode, const THttpHeaders &Response, const TValidators &Old);

// If-None-Match with the ETag and If-Modified-Since with the Last-Modified text, each only when
// present; no header at all for a feed without validators.
THttpHeaders ConditionalHeaders(const TValidators &Kept);

} // namespace vesk
