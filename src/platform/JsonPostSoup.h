// The JSON API carrier over libsoup 3: a blocking POST of the body to <server>/api/ with a silence
// limit, TLS certificates verified as for feeds, relocations never followed (a server never sends
// the reader to another address) and the answer cut off at a size limit. Blocking: call it from a
// worker thread (or a test); one request at a time per carrier.
#pragma once

#include "net/JsonPost.h"

#include <memory>
#include <string>

namespace vesk {

class TJsonPostSoup : public TJsonPost {
public:
  // Server: the tt-rss address as the user gives it (http or https, with or without a path);
  // the API lives at its "api/".
  explicit TJsonPostSoup(const std::string &Server);
  ~TJsonPostSoup() override;
  TJsonPostSoup(const TJsonPostSoup &) = delete;
  TJsonPostSoup &operator=(const TJsonPostSoup &) = delete;

  // Seconds the server may stay silent (connecting, before the answer, between pieces).
  unsigned Timeout = 30;
  // Answers longer than this end with TJsonPostFault::TooLarge.
  std::size_t MaxAnswer = 32u << 20;

  // The address requests go to; empty when Server was not an http(s) address with a host.
  const std::string &ApiUrl() const { return FApiUrl; }

  TJsonPostAnswer Post(const std::string &Body) override;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::string FApiUrl;
};

} // namespace vesk
