// Whether WebKit's page-process sandbox can run on this machine.
#pragma once

namespace vesk {

// Bubblewrap must be able to make its namespaces and xdg-dbus-proxy must be there; the answer of
// one trial run is kept for this program, WebKit, both helpers and the kernel as they are.
bool SandboxRuns();

} // namespace vesk
