// Asynchronous HTTP(S) client over libsoup 3 on the GLib main loop, raising its events on the
// main thread in this order for one request:
//   OnCookie       for each Set-Cookie of every response (relocations included), as headers arrive;
//   OnDocBegin     when the final response's headers are in (announced length, or -1);
//   OnDocData      for each piece of body stored (count of body bytes received so far);
//   OnDocEnd       when the whole body was received (not when it was cut off);
//   OnRequestDone  always last, once per started request: ErrCode 0 when the request completed
//                  (StatusCode/ReasonPhrase hold the final status), otherwise one of HttpErr::*
//                  (src/net/HttpErrors.h).
// A body announced larger than MaxFeedSize (src/net/Download.h) ends before OnDocBegin; one that
// grows past it while arriving ends before the piece that crosses the limit reaches the sink.
// Relocations (3xx with Location) are followed here, at most FollowRelocationLimit times; a 3xx
// that is not followed completes with its own status and body. A server's own 401 is answered with
// the login OnServerLogin gives, once per request, and only for the host of URL (never from https
// down to http, never for a relocation's other host). Cookies live in memory for the
// client's life and go only to the hosts that set them. TLS certificates are verified.
#pragma once

#include "net/FeedPasswords.h"
#include "net/FeedSchedule.h"
#include "net/HttpErrors.h"
#include "net/HttpHeaders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

enum class THttpRequest { httpGET };

class THttpCli {
public:
  THttpCli();
  ~THttpCli(); // aborts a running request without raising events
  THttpCli(const THttpCli &) = delete;
  THttpCli &operator=(const THttpCli &) = delete;

  // Request settings, read when a request starts.
  std::string URL;
  std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  std::string Agent = "Mozilla/4.0 (compatible)";
  std::string Proxy; // proxy host; empty: no proxy
  std::string ProxyPort = "80";
  std::string ProxyUsername; // answered once, only to a proxy that asks (407), when set
  std::string ProxyPassword;
  int FollowRelocationLimit = 5;
  // Seconds the server may stay silent (connecting, before the answer's headers, between pieces of
  // the body) before the request ends with HttpErr::TimedOut. 60, the HTTP library's own limit.
  unsigned Timeout = 60;
  // False: no Cookie header is sent and no Set-Cookie is kept or reported (background fetches).
  bool KeepCookies = true;
  // Extra header lines sent with the request (and with each relocation it follows), in order; a
  // name the client sets itself (Accept, User-Agent, Cookie) is replaced by the one given here.
  // Values must hold no control characters (see AcceptableValidator for the conditional ones).
  THttpHeaders RequestHeaders;
  // The feed's own server asks for a login: fills Login, or gives false (the 401 then stands).
  // Asked at most once per request. A Basic answer over plain http is kept back unless
  // Login.PlainHttpAllowed.
  std::function<bool(TFeedLogin &Login)> OnServerLogin;

  // The receive sink: body bytes go here while it is set; false from it aborts the request
  // with HttpErr::WriteFailed. Empty: the body is read and dropped.
  std::function<bool(const char *Data, size_t Len)> RcvdStream;

  // Events (see above). Handlers may change RcvdStream; they must not destroy the client.
  std::function<void(int64_t ContentLength)> OnDocBegin;
  std::function<void(int64_t RcvdCount)> OnDocData;
  std::function<void()> OnDocEnd;
  std::function<void(const std::string &Data, bool &Accept)> OnCookie;
  std::function<void(THttpRequest RqType, uint16_t ErrCode)> OnRequestDone;

  // Starts an asynchronous GET of URL. False (and no events) when it can't start: a request
  // is already running, or the URL is empty, not http(s) or has no host.
  bool GetASync();
  // Ends a running request: OnRequestDone follows with HttpErr::Aborted from the main loop.
  void Abort();
  bool Busy() const;

  int StatusCode() const { return FStatusCode; }
  const std::string &ReasonPhrase() const { return FReasonPhrase; }
  int64_t RcvdCount() const { return FRcvdCount; }
  // The URL of the last response (after relocations).
  const std::string &Location() const { return FLocation; }
  // The relocations the last request followed, in order, with the address each led to.
  const std::vector<TRelocationHop> &Hops() const { return FHops; }
  // The header lines of the last response (the final one after relocations), as received; empty
  // until the first response of a request arrives.
  const THttpHeaders &ResponseHeaders() const { return FResponseHeaders; }
  std::string ResponseHeader(const std::string &Name) const { return FResponseHeaders.Value(Name); }
  // The statuses of the relocations followed by the last request, in order (301, 302, ...).
  const std::vector<int> &RelocationStatuses() const { return FRelocationStatuses; }
  // What the last request's server asked of a login, and what was done about it.
  const TAuthChallenge &Challenge() const { return FChallenge; }

  struct TImpl; // libsoup state of one request and the cookie jar

private:
  friend struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  int FStatusCode = 0;
  std::string FReasonPhrase;
  int64_t FRcvdCount = 0;
  std::string FLocation;
  std::vector<TRelocationHop> FHops;
  THttpHeaders FResponseHeaders;
  std::vector<int> FRelocationStatuses;
  TAuthChallenge FChallenge;
};

} // namespace vesk
