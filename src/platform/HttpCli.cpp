// The HTTP client over libsoup 3: one SoupSession per request (so the proxy in force is the one
// set when the request starts), the body read in chunks from the main loop, relocations handled
// here so the event order and the relocation count stay ours.
#include "platform/HttpCli.h"

#include "net/Download.h"
#include "platform/GlibPtr.h"

#include <libsoup/soup.h>

#include <utility>
#include <vector>

namespace vesk {

namespace {

using namespace glibptr;

constexpr gsize ChunkSize = 64 * 1024;
const GUriFlags UriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

// The design's error numbers for the network layer's failures; ours for the rest.
uint16_t ErrorNumber(const GError *E) {
  if (E->domain == G_IO_ERROR) {
    switch (E->code) {
    case G_IO_ERROR_CONNECTION_REFUSED: return HttpErr::ConnRefused;
    case G_IO_ERROR_TIMED_OUT: return HttpErr::TimedOut;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE: return HttpErr::NetUnreachable;
    case G_IO_ERROR_CANCELLED: return HttpErr::Aborted;
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_CONNECTION_CLOSED:
      // BROKEN_PIPE is the same code as CONNECTION_CLOSED.
      return HttpErr::ConnLost;
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED: return HttpErr::Proxy;
    case G_IO_ERROR_INVALID_DATA: return HttpErr::BadResponse;
    default: return HttpErr::Other;
    }
  }
  if (E->domain == G_RESOLVER_ERROR)
    // GLib reports "no such name" and "name without address" alike, as NOT_FOUND; with no network
    // at all the lookup fails TEMPORARY_FAILURE, which for the person is a host not found as well.
    return E->code == G_RESOLVER_ERROR_NOT_FOUND || E->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE
               ? HttpErr::HostNotFound
               : HttpErr::NameLookup;
  if (E->domain == G_TLS_ERROR)
    return E->code == G_TLS_ERROR_BAD_CERTIFICATE ? HttpErr::Certificate : HttpErr::Tls;
  if (E->domain == SOUP_SESSION_ERROR)
    return HttpErr::BadResponse;
  return HttpErr::Other;
}

bool IsHttpUri(GUri *U) {
  const char *Scheme = g_uri_get_scheme(U);
  const char *Host = g_uri_get_host(U);
  return Scheme && (g_ascii_strcasecmp(Scheme, "http") == 0 || g_ascii_strcasecmp(Scheme, "https") == 0) && Host &&
         *Host;
}

} // namespace

// One running request. Async callbacks hold it alive; Owner is null once the client let go
// (request finished, or the client destroyed), and then the callbacks only clean up.
struct TRequest {
  THttpCli *Owner = nullptr;
  TGPtr<SoupSession> Session;
  TGPtr<SoupMessage> Msg;
  TGPtr<GInputStream> Body;
  TGPtr<GCancellable> Cancel;
  TGPtr<SoupCookieJar> Jar;
  std::string Accept, Agent, ProxyUser, ProxyPass;
  std::string Host;     // the host of the URL asked for: the only one a login goes to
  bool Https = false;   // ...and whether it was asked over https
  bool LoginAsked = false; // OnServerLogin was asked in this request
  THttpHeaders Extra;
  int Limit = 5;
  int Relocations = 0;
  int64_t Announced = -1; // the final body's Content-Length, -1 when none
  bool ProxyAuthAnswered = false;
  bool Aborted = false;
  bool KeepCookies = true;

  ~TRequest() { DropMessage(); }
  void DropMessage() {
    if (Msg)
      g_signal_handlers_disconnect_by_data(Msg.get(), this);
    Msg.reset();
  }
};

using TRequestRef = std::shared_ptr<TRequest>;

struct THttpCli::TImpl {
  TGPtr<SoupCookieJar> Jar{soup_cookie_jar_new()}; // in memory, for the client's life
  TRequestRef Current;

  static gboolean OnAuthenticate(SoupMessage *Msg, SoupAuth *Auth, gboolean Retrying, gpointer Data);
  static gboolean ServerLogin(TRequest &Req, SoupMessage *Msg, SoupAuth *Auth, gboolean Retrying);
  static void Send(const TRequestRef &Req, GUri *Uri);
  static void OnSent(GObject *Source, GAsyncResult *Res, gpointer Data);
  static void ReadNext(const TRequestRef &Req);
  static void OnRead(GObject *Source, GAsyncResult *Res, gpointer Data);
  static void CloseBody(TRequest &Req);
  static void Finish(const TRequestRef &Req, uint16_t ErrCode);
  static bool Cookies(const TRequestRef &Req);
};

namespace {

// Each async call carries its own reference to the request.
gpointer Hold(const TRequestRef &Req) { return new TRequestRef(Req); }
TRequestRef Take(gpointer Data) {
  std::unique_ptr<TRequestRef> P(static_cast<TRequestRef *>(Data));
  return *P;
}

void OnBodyClosed(GObject *Source, GAsyncResult *Res, gpointer) {
  GError *Raw = nullptr;
  g_input_stream_close_finish(G_INPUT_STREAM(Source), Res, &Raw);
  // Deliberately dropped: the body is done with (read, discarded or aborted) whatever the close says.
  TErrorPtr Err(Raw);
}

} // namespace

THttpCli::THttpCli() : FImpl(std::make_unique<TImpl>()) {}

THttpCli::~THttpCli() {
  if (FImpl->Current) {
    FImpl->Current->Owner = nullptr;
    g_cancellable_cancel(FImpl->Current->Cancel.get());
    FImpl->Current.reset();
  }
}

bool THttpCli::Busy() const { return FImpl->Current != nullptr; }

bool THttpCli::GetASync() {
  if (FImpl->Current)
    return false;
  GError *Raw = nullptr;
  TUriPtr Uri(g_uri_parse(URL.c_str(), UriFlags, &Raw));
  TErrorPtr Err(Raw); // a URL that does not parse means the request can't start; the caller says so
  if (!Uri || !IsHttpUri(Uri.get()))
    return false;

  auto Req = std::make_shared<TRequest>();
  Req->Owner = this;
  Req->Cancel.reset(g_cancellable_new());
  Req->Jar.reset(SOUP_COOKIE_JAR(g_object_ref(FImpl->Jar.get())));
  Req->Accept = Accept;
  Req->Agent = Agent;
  Req->ProxyUser = ProxyUsername;
  Req->ProxyPass = ProxyPassword;
  Req->Limit = FollowRelocationLimit;
  Req->KeepCookies = KeepCookies;
  Req->Extra = RequestHeaders;
  Req->Host = g_uri_get_host(Uri.get());
  Req->Https = g_ascii_strcasecmp(g_uri_get_scheme(Uri.get()), "https") == 0;

  Req->Session.reset(soup_session_new_with_options("timeout", Timeout, nullptr));
  // No content decoding: no Accept-Encoding is sent, and the body is stored as it comes.
  soup_session_remove_feature_by_type(Req->Session.get(), SOUP_TYPE_CONTENT_DECODER);
  if (Proxy.empty()) {
    // Null: no proxy at all, not even the system's; the settings decide.
    soup_session_set_proxy_resolver(Req->Session.get(), nullptr);
  } else {
    std::string Host = Proxy;
    if (Host.find(':') != std::string::npos && Host.front() != '[')
      Host = "[" + Host + "]";
    std::string ProxyUri = "http://" + Host + ":" + (ProxyPort.empty() ? std::string("80") : ProxyPort);
    TGPtr<GProxyResolver> Resolver(g_simple_proxy_resolver_new(ProxyUri.c_str(), nullptr));
    soup_session_set_proxy_resolver(Req->Session.get(), Resolver.get());
  }

  FStatusCode = 0;
  FReasonPhrase.clear();
  FRcvdCount = 0;
  FLocation = URL;
  FHops.clear();
  FResponseHeaders.Clear();
  FRelocationStatuses.clear();
  FChallenge = TAuthChallenge{};
  FImpl->Current = Req;
  TImpl::Send(Req, Uri.get());
  return true;
}

void THttpCli::Abort() {
  if (!FImpl->Current)
    return;
  FImpl->Current->Aborted = true;
  g_cancellable_cancel(FImpl->Current->Cancel.get());
}

gboolean THttpCli::TImpl::OnAuthenticate(SoupMessage *Msg, SoupAuth *Auth, gboolean Retrying, gpointer Data) {
  auto *Req = static_cast<TRequest *>(Data);
  if (!soup_auth_is_for_proxy(Auth))
    return ServerLogin(*Req, Msg, Auth, Retrying);
  // Only a proxy gets credentials, only when the settings give them, and only once: a refused
  // answer ends with the proxy's status instead of asking again.
  if (!soup_auth_is_for_proxy(Auth) || Retrying || Req->ProxyAuthAnswered || Req->ProxyUser.empty())
    return FALSE;
  Req->ProxyAuthAnswered = true;
  soup_auth_authenticate(Auth, Req->ProxyUser.c_str(), Req->ProxyPass.c_str());
  return TRUE;
}

gboolean THttpCli::TImpl::ServerLogin(TRequest &Req, SoupMessage *Msg, SoupAuth *Auth, gboolean Retrying) {
  if (!Req.Owner)
    return FALSE;
  GUri *Uri = soup_message_get_uri(Msg);
  const char *Host = g_uri_get_host(Uri);
  const bool Https = g_ascii_strcasecmp(g_uri_get_scheme(Uri), "https") == 0;
  // Another host, or the feed's own host down from https to http: the 401 stands as it came.
  if (!Host || g_ascii_strcasecmp(Host, Req.Host.c_str()) != 0 || (Req.Https && !Https))
    return FALSE;
  TAuthChallenge &C = Req.Owner->FChallenge;
  C.Asked = true;
  C.Basic = g_ascii_strcasecmp(soup_auth_get_scheme_name(Auth), "Basic") == 0;
  C.PlainHttp = !Https;
  const char *Realm = soup_auth_get_realm(Auth);
  C.Realm = Realm ? Realm : "";
  if (Retrying) {
    C.Refused = true;
    return FALSE;
  }
  if (Req.LoginAsked || !Req.Owner->OnServerLogin)
    return FALSE;
  Req.LoginAsked = true;
  TFeedLogin Login;
  if (!Req.Owner->OnServerLogin(Login) || !Req.Owner)
    return FALSE;
  if (C.Basic && C.PlainHttp && !Login.PlainHttpAllowed) {
    C.WithheldPlain = true;
    return FALSE;
  }
  C.Sent = true;
  soup_auth_authenticate(Auth, Login.User.c_str(), Login.Password.c_str());
  return TRUE;
}

void THttpCli::TImpl::Send(const TRequestRef &Req, GUri *Uri) {
  Req->DropMessage();
  Req->Msg.reset(soup_message_new_from_uri(SOUP_METHOD_GET, Uri));
  SoupMessage *Msg = Req->Msg.get();
  soup_message_add_flags(Msg, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders *H = soup_message_get_request_headers(Msg);
  if (!Req->Accept.empty())
    soup_message_headers_replace(H, "Accept", Req->Accept.c_str());
  if (!Req->Agent.empty())
    soup_message_headers_replace(H, "User-Agent", Req->Agent.c_str());
  TCharPtr CookieText(Req->KeepCookies ? soup_cookie_jar_get_cookies(Req->Jar.get(), Uri, TRUE) : nullptr);
  if (CookieText)
    soup_message_headers_replace(H, "Cookie", CookieText.get());
  for (const THttpHeaders::TLine &Line : Req->Extra.Lines())
    soup_message_headers_replace(H, Line.first.c_str(), Line.second.c_str());
  Req->ProxyAuthAnswered = false;
  g_signal_connect(Msg, "authenticate", G_CALLBACK(OnAuthenticate), Req.get());
  soup_session_send_async(Req->Session.get(), Msg, G_PRIORITY_DEFAULT, Req->Cancel.get(), OnSent, Hold(Req));
}

// Raises the cookie events of the response in hand and keeps the accepted cookies.
// False when the request was aborted meanwhile.
bool THttpCli::TImpl::Cookies(const TRequestRef &Req) {
  if (!Req->KeepCookies)
    return true;
  GUri *Uri = soup_message_get_uri(Req->Msg.get());
  std::vector<std::string> Lines;
  SoupMessageHeadersIter It;
  soup_message_headers_iter_init(&It, soup_message_get_response_headers(Req->Msg.get()));
  const char *Name, *Value;
  while (soup_message_headers_iter_next(&It, &Name, &Value))
    if (g_ascii_strcasecmp(Name, "Set-Cookie") == 0)
      Lines.emplace_back(Value);
  for (const std::string &Line : Lines) {
    bool Accept = true;
    if (Req->Owner && Req->Owner->OnCookie)
      Req->Owner->OnCookie(Line, Accept);
    if (!Req->Owner || Req->Aborted)
      return false;
    if (!Accept)
      continue;
    if (SoupCookie *C = soup_cookie_parse(Line.c_str(), Uri)) // null: malformed or for another domain
      soup_cookie_jar_add_cookie_full(Req->Jar.get(), C, Uri, Uri);
  }
  return true;
}

void THttpCli::TImpl::OnSent(GObject *Source, GAsyncResult *Res, gpointer Data) {
  TRequestRef Req = Take(Data);
  GError *Raw = nullptr;
  TGPtr<GInputStream> Body(soup_session_send_finish(SOUP_SESSION(Source), Res, &Raw));
  TErrorPtr Err(Raw);
  if (!Req->Owner) {
    Req->Body = std::move(Body);
    CloseBody(*Req); // never left to a synchronous close on release
    return;
  }
  if (!Body) {
    Finish(Req, Req->Aborted ? HttpErr::Aborted : ErrorNumber(Err.get()));
    return;
  }
  Req->Body = std::move(Body);
  THttpCli &Cli = *Req->Owner;
  SoupMessage *Msg = Req->Msg.get();
  Cli.FStatusCode = static_cast<int>(soup_message_get_status(Msg));
  const char *Reason = soup_message_get_reason_phrase(Msg);
  Cli.FReasonPhrase = Reason ? Reason : "";
  Cli.FResponseHeaders.Clear();
  {
    SoupMessageHeadersIter It;
    soup_message_headers_iter_init(&It, soup_message_get_response_headers(Msg));
    const char *Name, *Value;
    while (soup_message_headers_iter_next(&It, &Name, &Value))
      Cli.FResponseHeaders.Add(Name, Value);
  }
  if (!Cookies(Req)) {
    Finish(Req, HttpErr::Aborted);
    return;
  }

  if (Cli.FStatusCode >= 300 && Cli.FStatusCode <= 399 && Req->Relocations < Req->Limit) {
    const char *Location = soup_message_headers_get_one(soup_message_get_response_headers(Msg), "Location");
    if (Location) {
      GError *RawLoc = nullptr;
      TUriPtr Next(g_uri_parse_relative(soup_message_get_uri(Msg), Location, UriFlags, &RawLoc));
      // A Location that does not parse, or leads away from http(s), is not followed: the 3xx stands.
      TErrorPtr LocErr(RawLoc);
      if (Next && IsHttpUri(Next.get())) {
        ++Req->Relocations;
        Cli.FRelocationStatuses.push_back(Cli.FStatusCode);
        CloseBody(*Req); // the relocation's own body is discarded
        TCharPtr Text(g_uri_to_string(Next.get()));
        Cli.FLocation = Text.get();
        Cli.FHops.push_back({Cli.FStatusCode, Cli.FLocation});
        Send(Req, Next.get());
        return;
      }
    }
  }

  SoupMessageHeaders *H = soup_message_get_response_headers(Msg);
  int64_t Length = soup_message_headers_get_encoding(H) == SOUP_ENCODING_CONTENT_LENGTH
                       ? static_cast<int64_t>(soup_message_headers_get_content_length(H))
                       : -1;
  Req->Announced = Length;
  if (Length > MaxFeedSize) {
    Finish(Req, HttpErr::TooLarge);
    return;
  }
  if (Cli.OnDocBegin)
    Cli.OnDocBegin(Length);
  if (!Req->Owner || Req->Aborted) {
    Finish(Req, HttpErr::Aborted);
    return;
  }
  ReadNext(Req);
}

void THttpCli::TImpl::ReadNext(const TRequestRef &Req) {
  g_input_stream_read_bytes_async(Req->Body.get(), ChunkSize, G_PRIORITY_DEFAULT, Req->Cancel.get(), OnRead, Hold(Req));
}

void THttpCli::TImpl::OnRead(GObject *Source, GAsyncResult *Res, gpointer Data) {
  TRequestRef Req = Take(Data);
  GError *Raw = nullptr;
  TBytesPtr Bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(Source), Res, &Raw));
  TErrorPtr Err(Raw);
  if (!Req->Owner) {
    CloseBody(*Req);
    return;
  }
  if (!Bytes) {
    Finish(Req, Req->Aborted ? HttpErr::Aborted : ErrorNumber(Err.get()));
    return;
  }
  THttpCli &Cli = *Req->Owner;
  gsize Len = 0;
  const char *Chunk = static_cast<const char *>(g_bytes_get_data(Bytes.get(), &Len));
  if (Len == 0) {
    CloseBody(*Req);
    // libsoup ends a "Connection: close" body cut short of its Content-Length as if it were whole.
    if (Req->Announced >= 0 && Cli.FRcvdCount < Req->Announced) {
      Finish(Req, HttpErr::ConnLost);
      return;
    }
    if (Cli.OnDocEnd)
      Cli.OnDocEnd();
    if (!Req->Owner)
      return;
    Finish(Req, 0); // an Abort from the handler comes too late: the request is complete
    return;
  }
  if (Cli.FRcvdCount + static_cast<int64_t>(Len) > MaxFeedSize) {
    Finish(Req, HttpErr::TooLarge);
    return;
  }
  Cli.FRcvdCount += static_cast<int64_t>(Len);
  if (Cli.RcvdStream && !Cli.RcvdStream(Chunk, Len)) {
    Finish(Req, HttpErr::WriteFailed);
    return;
  }
  if (Cli.OnDocData)
    Cli.OnDocData(Cli.FRcvdCount);
  if (!Req->Owner || Req->Aborted) {
    Finish(Req, HttpErr::Aborted);
    return;
  }
  ReadNext(Req);
}

void THttpCli::TImpl::CloseBody(TRequest &Req) {
  if (!Req.Body)
    return;
  // Asynchronous: a synchronous close would wait for the rest of an unread body.
  TGPtr<GCancellable> C(g_cancellable_new());
  if (!Req.Owner || Req.Aborted)
    g_cancellable_cancel(C.get());
  g_input_stream_close_async(Req.Body.get(), G_PRIORITY_DEFAULT, C.get(), OnBodyClosed, nullptr);
  Req.Body.reset();
}

void THttpCli::TImpl::Finish(const TRequestRef &Req, uint16_t ErrCode) {
  THttpCli *Cli = Req->Owner;
  if (!Cli)
    return;
  if (ErrCode != 0) {
    Req->Aborted = true; // stops what is still in flight
    g_cancellable_cancel(Req->Cancel.get());
  }
  CloseBody(*Req);
  Req->Owner = nullptr;
  Cli->FImpl->Current.reset();
  if (Cli->OnRequestDone)
    Cli->OnRequestDone(THttpRequest::httpGET, ErrCode);
}

} // namespace vesk
