// Owning pointers for the GLib and GObject values the libsoup and D-Bus layers hold: each frees its value
// the way GLib wants, and null is allowed everywhere.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace vesk::glibptr {

struct TUnref {
  void operator()(gpointer P) const {
    if (P)
      g_object_unref(P);
  }
};
template <class T> using TGPtr = std::unique_ptr<T, TUnref>;

struct TErrorFree {
  void operator()(GError *E) const {
    if (E)
      g_error_free(E);
  }
};
using TErrorPtr = std::unique_ptr<GError, TErrorFree>;

struct TUriUnref {
  void operator()(GUri *U) const {
    if (U)
      g_uri_unref(U);
  }
};
using TUriPtr = std::unique_ptr<GUri, TUriUnref>;

struct TBytesUnref {
  void operator()(GBytes *B) const {
    if (B)
      g_bytes_unref(B);
  }
};
using TBytesPtr = std::unique_ptr<GBytes, TBytesUnref>;

struct TVariantUnref {
  void operator()(GVariant *V) const {
    if (V)
      g_variant_unref(V);
  }
};
using TVariantPtr = std::unique_ptr<GVariant, TVariantUnref>;

struct TGFree {
  void operator()(gpointer P) const { g_free(P); }
};
using TCharPtr = std::unique_ptr<char, TGFree>;

} // namespace vesk::glibptr
