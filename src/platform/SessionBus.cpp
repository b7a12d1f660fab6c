/*
 * Lets a second start of the program pass links or an OPML file to the copy already running, over
 * the D-Bus session bus. The receiving side claims a well-known name, answers each valid call at
 * once and queues the work, which idle callbacks then run on the main loop one job at a time. The
 * sending side opens its own connection and repeats the call while nobody serves the name, up to a
 * time limit. Its result tells a missing bus from a copy that did not answer.
 */
#include "platform/SessionBus.h"
#include "platform/GlibPtr.h"

#include <memory>
#include <thread>

namespace vesk {

namespace {

// GDBus checks incoming calls against this text before MethodCall sees them, so method names and
// argument types must agree with MethodCall and with the two HandOver functions.
const char *const IntrospectionXml = "<node>"
                                     "  <interface name='org.vesk.RssReader'>"
                                     "    <method name='AddLinks'><arg type='as' name='links' direction='in'/></method>"
                                     "    <method name='ImportOpml'><arg type='s' name='file' direction='in'/></method>"
                                     "  </interface>"
                                     "</node>";

// org.freedesktop.DBus.RequestName: fail rather than wait in the queue; the answers that mean ours.
constexpr guint32 NameFlagDoNotQueue = 4;
// These are reply codes, unrelated to the flag that shares the value 4. A name held by another
// connection is answered with 3, which matches neither, so Start fails.
constexpr guint32 NamePrimaryOwner = 1;
constexpr guint32 NameAlreadyOwner = 4;

using glibptr::TErrorPtr;
using glibptr::TVariantPtr;
// A deleter type instead of a function pointer is what allows ConnectSessionBus to return a plain
// nullptr.
struct TObjectUnref {
  void operator()(gpointer O) const { g_object_unref(O); }
};
using TConnectionPtr = std::unique_ptr<GDBusConnection, TObjectUnref>;

// A connection of our own (not the process's shared one, whose loss would end the process).
TConnectionPtr ConnectSessionBus(std::string &Error) {
  GError *Raw = nullptr;
  std::unique_ptr<gchar, decltype(&g_free)> Address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &Raw),
                                                    &g_free);
  TErrorPtr Failure(Raw);
  if (!Address) {
    Error = Failure ? Failure->message : "no session bus";
    return nullptr;
  }
  // GLib wants an empty error pointer on entry, and the earlier error, if there was one, already
  // belongs to Failure.
  Raw = nullptr;
  TConnectionPtr Connection(g_dbus_connection_new_for_address_sync(
      Address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &Raw));
  Failure.reset(Raw);
  if (!Connection)
    Error = Failure ? Failure->message : "the session bus did not answer";
  return Connection;
}

// Nobody owns the name yet: worth asking again while the running copy starts.
bool NameNotOwned(const GError *E) {
  // The last two codes cover an owner that has the name but does not serve the object or method
  // yet. A timeout is left out on purpose: the request may have arrived, and sending it again
  // could hand it over twice.
  return g_error_matches(E, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(E, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(E, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(E, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

THandOver Call(const char *Method, GVariant *FloatingParameters, std::string &Error, int WaitMilliseconds) {
  // A floating variant would be consumed by the first call. Taking a real reference keeps it valid
  // for the repeats and frees it on the early return as well.
  TVariantPtr Parameters(g_variant_ref_sink(FloatingParameters));
  TConnectionPtr Connection = ConnectSessionBus(Error);
  if (!Connection)
    return THandOver::NoBus;
  const gint64 Deadline = g_get_monotonic_time() + gint64(WaitMilliseconds) * 1000;
  // The deadline is checked only after a failed call, so a wait of 0 still makes one attempt. With
  // 250 ms and instant failures, tries fall at about 0, 100, 200 and 300 ms. A call under way is
  // not cut short by the deadline; it has its own 25 s limit.
  for (;;) {
    GError *Raw = nullptr;
    TVariantPtr Reply(g_dbus_connection_call_sync(Connection.get(), SBusName, SBusObjectPath, SBusInterface, Method,
                                                  Parameters.get(), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 25000,
                                                  nullptr, &Raw));
    TErrorPtr Failure(Raw);
    if (Reply)
      return THandOver::Done;
    if (!NameNotOwned(Failure.get()) || g_get_monotonic_time() >= Deadline) {
      Error = Failure ? Failure->message : "no answer";
      return THandOver::NoAnswer;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The bus carries UTF-8 only. A local path in another encoding travels as its file URI (which the
// link rules take); any other invalid text has its bad bytes replaced.
std::string BusText(const std::string &Text) {
  if (g_utf8_validate(Text.data(), static_cast<gssize>(Text.size()), nullptr))
    return Text;
  if (g_path_is_absolute(Text.c_str())) {
    GError *Raw = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> Uri(g_filename_to_uri(Text.c_str(), nullptr, &Raw), &g_free);
    TErrorPtr Failure(Raw); // a path that makes no URI is sent repaired, as any other text
    if (Uri)
      return Uri.get();
  }
  std::unique_ptr<gchar, decltype(&g_free)> Valid(g_utf8_make_valid(Text.data(), static_cast<gssize>(Text.size())),
                                                  &g_free);
  return Valid.get();
}

} // namespace

TBusService::~TBusService() {
  // The idle source holds a bare pointer to this object and has to go first. Jobs still queued are
  // dropped without running.
  if (FIdle)
    g_source_remove(FIdle);
  if (!FConnection)
    return;
  if (FRegistration)
    g_dbus_connection_unregister_object(FConnection, FRegistration);
  // The name goes with the connection; a failure to close leaves nothing to do at the end.
  GError *Raw = nullptr;
  // Closing explicitly gives up the name now, even if something else still holds a reference to
  // the connection.
  g_dbus_connection_close_sync(FConnection, nullptr, &Raw);
  TErrorPtr Ignored(Raw);
  g_object_unref(FConnection);
}

// The members are set only at the very end, so a failed Start leaves the object as it was and can
// be tried again; a second call after success does nothing.
bool TBusService::Start(std::string &Error) {
  if (FConnection)
    return true;
  TConnectionPtr Connection = ConnectSessionBus(Error);
  if (!Connection)
    return false;
  GError *Raw = nullptr;
  std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> Node(
      g_dbus_node_info_new_for_xml(IntrospectionXml, &Raw), &g_dbus_node_info_unref);
  TErrorPtr Failure(Raw);
  if (!Node) {
    Error = Failure->message;
    return false;
  }
  static const GDBusInterfaceVTable VTable = {&TBusService::MethodCall, nullptr, nullptr, {}};
  Raw = nullptr;
  // The object is registered before the name is requested, so a caller that finds the name also
  // finds the object behind it.
  const guint Registration = g_dbus_connection_register_object(Connection.get(), SBusObjectPath, Node->interfaces[0],
                                                               &VTable, this, nullptr, &Raw);
  Failure.reset(Raw);
  if (!Registration) {
    Error = Failure->message;
    return false;
  }
  Raw = nullptr;
  TVariantPtr Reply(g_dbus_connection_call_sync(Connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", SBusName, NameFlagDoNotQueue),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &Raw));
  Failure.reset(Raw);
  guint32 Answer = 0;
  if (Reply)
    g_variant_get(Reply.get(), "(u)", &Answer);
  // Without a reply Answer stays 0 and fails here too, with the bus's own message. A reply that
  // refuses the name carries no error, hence the text made up for it.
  if (Answer != NamePrimaryOwner && Answer != NameAlreadyOwner) {
    Error = Failure ? Failure->message : std::string("the name ") + SBusName + " is taken";
    g_dbus_connection_unregister_object(Connection.get(), Registration);
    return false;
  }
  // The connection's reference passes to the member, and the destructor gives it back.
  FConnection = Connection.release();
  FRegistration = Registration;
  return true;
}

void TBusService::MethodCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *Method,
                             GVariant *Parameters, GDBusMethodInvocation *Invocation, gpointer Self) {
  auto *Service = static_cast<TBusService *>(Self);
  // The introspection data has already checked the argument types.
  if (g_strcmp0(Method, "AddLinks") == 0) {
    std::vector<std::string> Links;
    GVariantIter *Iter = nullptr;
    g_variant_get(Parameters, "(as)", &Iter);
    const gchar *Link = nullptr;
    // The strings are borrowed from Parameters, so they are copied before the reply, which gives
    // up the invocation that keeps Parameters alive.
    while (g_variant_iter_next(Iter, "&s", &Link))
      Links.emplace_back(Link);
    g_variant_iter_free(Iter);
    // The reply goes out before the work starts: the sender learns that the links were accepted,
    // not that they were added. Otherwise a handler showing a dialog could keep it waiting until
    // its call times out.
    g_dbus_method_invocation_return_value(Invocation, nullptr);
    Service->Post([Service, Links] {
      if (Service->OnAddLinks)
        Service->OnAddLinks(Links);
    });
  } else if (g_strcmp0(Method, "ImportOpml") == 0) {
    const gchar *File = nullptr;
    g_variant_get(Parameters, "(&s)", &File);
    // A relative path would be resolved against this process's working directory, which need not
    // be the sender's.
    if (!g_path_is_absolute(File)) {
      g_dbus_method_invocation_return_error(Invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "The OPML file must be given by its absolute path.");
      return;
    }
    // Copied before the reply for the same reason as the links above.
    std::string Path = File;
    g_dbus_method_invocation_return_value(Invocation, nullptr);
    Service->Post([Service, Path] {
      if (Service->OnImportOpml)
        Service->OnImportOpml(Path);
    });
  } else {
    g_dbus_method_invocation_return_error(Invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No method %s.",
                                          Method);
  }
}

// One idle source serves the whole queue; further jobs join it without adding another.
void TBusService::Post(std::function<void()> Job) {
  FPending.push_back(std::move(Job));
  if (!FIdle)
    FIdle = g_idle_add(&TBusService::RunPending, this);
}

gboolean TBusService::RunPending(gpointer Self) {
  auto *Service = static_cast<TBusService *>(Self);
  // This source ends with the return below, so its id is cleared first. Post can then add a new
  // source while the job runs.
  Service->FIdle = 0;
  // One job at a time: a handler may run a nested loop (a message box), and calls that arrive
  // meanwhile wait until it has ended rather than run inside it.
  if (Service->FRunning || Service->FPending.empty())
    return G_SOURCE_REMOVE;
  // The job is moved out before it runs, so changes to the queue during the run can't touch it.
  std::function<void()> Job = std::move(Service->FPending.front());
  Service->FPending.pop_front();
  // Say A and B wait and A opens a message box. If C arrives, its idle callback sees FRunning and
  // leaves; when A ends, this destructor schedules the next turn, which takes B, and C follows. It
  // touches the service after the job has returned, so a handler must not destroy the service.
  struct TDone {
    TBusService *S;
    ~TDone() {
      S->FRunning = false;
      if (!S->FPending.empty() && !S->FIdle)
        S->FIdle = g_idle_add(&TBusService::RunPending, S);
    }
  } Done{Service};
  Service->FRunning = true;
  Job();
  return G_SOURCE_REMOVE;
}

THandOver HandOverLinks(const std::vector<std::string> &Links, std::string &Error, int WaitMilliseconds) {
  GVariantBuilder Builder;
  // The explicit type lets an empty list still form a valid empty array. g_variant_new below
  // consumes the builder, and Call takes over the floating result.
  g_variant_builder_init(&Builder, G_VARIANT_TYPE("as"));
  for (const std::string &Link : Links)
    g_variant_builder_add(&Builder, "s", BusText(Link).c_str());
  return Call("AddLinks", g_variant_new("(as)", &Builder), Error, WaitMilliseconds);
}

// Done means the running copy has accepted the file; how the import itself ends is not reported
// back.
THandOver HandOverOpmlImport(const std::string &File, std::string &Error, int WaitMilliseconds) {
  return Call("ImportOpml", g_variant_new("(s)", BusText(File).c_str()), Error, WaitMilliseconds);
}

} // namespace vesk
