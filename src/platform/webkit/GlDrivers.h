// Keeping GL drivers out of a process that shows pages without GL (the WebKit module, and the
// page floor of bench/start-memory).
#pragma once

#include <EGL/egl.h>
#include <glib.h>

#include <vector>

extern "C" char **environ;

namespace vesk {

// Pages are drawn in this process without GL (acceleration is off), yet WebKit opens a GL
// display here for its first settings, loading the system's GL driver for nothing (with Mesa,
// its LLVM: 20-30 MB for the rest of the run). libglvnd reads its list of drivers once per
// process, at the first EGL call: that call is made here with the list pointing at nothing, so
// this process never loads a driver and WebKit finds no display, which it handles. The page
// processes start later with the untouched environment and keep their GL. The environment is
// swapped as a whole and put back, never edited in place, so a thread reading it meanwhile sees
// one whole list or the other.
inline void KeepGlDriversOut() {
  static bool Done = false;
  if (Done)
    return;
  Done = true;
  // Somebody who chose drivers by hand keeps the choice.
  if (g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") || g_getenv("__EGL_VENDOR_LIBRARY_DIRS"))
    return;
  static std::vector<char *> Hidden;
  char **Own = environ;
  for (char **Entry = Own; Entry && *Entry; ++Entry)
    Hidden.push_back(*Entry);
  static char NoDrivers[] = "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null";
  Hidden.push_back(NoDrivers);
  Hidden.push_back(nullptr);
  environ = Hidden.data();
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  environ = Own;
}

} // namespace vesk
