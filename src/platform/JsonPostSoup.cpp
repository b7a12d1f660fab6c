#include "platform/JsonPostSoup.h"

#include "platform/GlibPtr.h"

#include <libsoup/soup.h>

#include <cstring>

namespace vesk {

namespace {

using namespace glibptr;

// The carrier's faults for the network layer's errors; what is not a timeout or a certificate is
// reported as an unreachable server.
TJsonPostFault FaultOf(const GError *E) {
  if (E->domain == G_TLS_ERROR)
    return TJsonPostFault::Certificate;
  if (E->domain == G_IO_ERROR && E->code == G_IO_ERROR_TIMED_OUT)
    return TJsonPostFault::TimedOut;
  return TJsonPostFault::Unreachable;
}

// <server>/api/ for an http(s) address with a host; empty otherwise.
std::string ApiUrlOf(const std::string &Server) {
  const GUriFlags Flags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);
  GError *Raw = nullptr;
  TUriPtr Uri(g_uri_parse(Server.c_str(), Flags, &Raw));
  TErrorPtr Error(Raw); // a bad address leaves the carrier without one; Post reports it
  if (!Uri)
    return {};
  const std::string Scheme = g_uri_get_scheme(Uri.get());
  const char *Host = g_uri_get_host(Uri.get());
  if ((Scheme != "http" && Scheme != "https") || !Host || !*Host)
    return {};
  std::string Path = g_uri_get_path(Uri.get());
  if (Path.empty() || Path.back() != '/')
    Path += '/';
  TUriPtr Api(g_uri_build(Flags, Scheme.c_str(), nullptr, Host, g_uri_get_port(Uri.get()), (Path + "api/").c_str(),
                          nullptr, nullptr));
  TCharPtr Text(g_uri_to_string(Api.get()));
  return Text ? std::string(Text.get()) : std::string();
}

} // namespace

struct TJsonPostSoup::TImpl {
  TGPtr<SoupSession> Session;
};

TJsonPostSoup::TJsonPostSoup(const std::string &Server) : FImpl(std::make_unique<TImpl>()), FApiUrl(ApiUrlOf(Server)) {}

TJsonPostSoup::~TJsonPostSoup() = default;

TJsonPostAnswer TJsonPostSoup::Post(const std::string &Body) {
  TJsonPostAnswer Answer;
  if (FApiUrl.empty()) {
    Answer.Fault = TJsonPostFault::Unreachable;
    return Answer;
  }
  // A session of its own, made here so the thread that posts owns it; the default TLS database
  // verifies certificates as for feeds, and no proxy is used for the sync server.
  FImpl->Session.reset(soup_session_new_with_options("timeout", Timeout, "user-agent", "Vesk-RSS-Sync", nullptr));
  soup_session_set_proxy_resolver(FImpl->Session.get(), nullptr);
  TGPtr<SoupMessage> Msg(soup_message_new(SOUP_METHOD_POST, FApiUrl.c_str()));
  if (!Msg) {
    Answer.Fault = TJsonPostFault::Unreachable;
    return Answer;
  }
  soup_message_add_flags(Msg.get(), SOUP_MESSAGE_NO_REDIRECT);
  TBytesPtr Bytes(g_bytes_new(Body.data(), Body.size()));
  soup_message_set_request_body_from_bytes(Msg.get(), "application/json", Bytes.get());

  GError *Raw = nullptr;
  TGPtr<GInputStream> Stream(soup_session_send(FImpl->Session.get(), Msg.get(), nullptr, &Raw));
  TErrorPtr Error(Raw);
  if (!Stream) {
    Answer.Fault = FaultOf(Error.get());
    return Answer;
  }
  Answer.Status = static_cast<int>(soup_message_get_status(Msg.get()));
  if (const char *Retry = soup_message_headers_get_one(soup_message_get_response_headers(Msg.get()), "Retry-After"))
    Answer.RetryAfter.assign(Retry, strnlen(Retry, 200));
  if (SOUP_STATUS_IS_REDIRECTION(Answer.Status)) {
    Answer.Fault = TJsonPostFault::Relocated;
    return Answer;
  }
  char Buffer[64 * 1024];
  for (;;) {
    GError *ReadRaw = nullptr;
    const gssize Got = g_input_stream_read(Stream.get(), Buffer, sizeof Buffer, nullptr, &ReadRaw);
    TErrorPtr ReadError(ReadRaw);
    if (Got < 0) {
      Answer.Fault = FaultOf(ReadError.get());
      Answer.Body.clear();
      return Answer;
    }
    if (Got == 0)
      break;
    if (Answer.Body.size() + static_cast<std::size_t>(Got) > MaxAnswer) {
      Answer.Fault = TJsonPostFault::TooLarge;
      Answer.Body.clear();
      return Answer;
    }
    Answer.Body.append(Buffer, static_cast<std::size_t>(Got));
  }
  GError *CloseRaw = nullptr;
  g_input_stream_close(Stream.get(), nullptr, &CloseRaw);
  TErrorPtr CloseError(CloseRaw); // the whole body is in; a failing close changes nothing
  return Answer;
}

} // namespace vesk
